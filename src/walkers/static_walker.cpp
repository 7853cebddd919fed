#include "walkers/static_walker.h"

#include <algorithm>

#include "geometry/heading.h"
#include "geometry/mountain.h"
#include "geometry/rotation.h"
#include "image/format.h"
#include "image/scenery_image.h"
#include "listing/listing.h"
#include "state/run_context.h"

namespace scnturn {

static constexpr uint8_t kEndCode = 0x79;
static constexpr char kRule[] = "\n---------------------------------------------\n";

const char* type_name(uint16_t type) {
  const ObjectType* t = object_type(type);
  return t != nullptr ? t->name : "?";
}

void scan_section(RunContext& ctx, uint16_t type, uint16_t start) {
  if (ctx.settings.excluded[type & 31u]) {
    trace_line(ctx, "%sSkipping objects of type: %s\n", kRule, type_name(type));
    return;
  }
  trace_line(ctx, "%sScanning %s type %d at offset %u\n", kRule, type_name(type), type / 2 - 3, start);
  uint32_t offset = start;
  int index = 0;
  while (offset < ctx.image.loaded_length && get_byte(ctx.image, static_cast<uint16_t>(offset)) != kEndCode) {
    scan_object(ctx, type, static_cast<uint16_t>(offset), index);
    uint16_t step = get_word(ctx.image, static_cast<uint16_t>(offset + 1));
    // A size of 0 makes no progress, and one that would carry the walk past the
    // top of the image would bring it back to objects already walked.
    if (step == 0 || offset + step > 0xFFFFu) break;
    offset += step;
    ++index;
  }
}

void scan_object(RunContext& ctx, uint16_t type, uint16_t offset, int index) {
  WalkState& w = ctx.walk;
  w.first_branch_seen = false;
  w.object_type = type;
  w.object_size = get_word(ctx.image, static_cast<uint16_t>(offset + 1));
  w.object_start = offset;
  w.object_end = static_cast<uint16_t>(offset + w.object_size);
  if (ctx.observer) report_text(ctx, PointKind::kObjectStart, offset, 0);
  trace_line(ctx, "\n  %s #%d at offset %u (sz:%d)\n\n", type_name(type), index + 1, offset,
             static_cast<int16_t>(w.object_size));
  walk_records(ctx, offset);
}

namespace {

// Length of a building wall record, by its kind byte.
uint16_t wall_length(uint8_t kind) {
  switch (kind) {
    case 0x01:
      return 19;
    case 0x02:
    case 0x06:
      return 25;
    case 0x03:
    case 0x04:
      return 29;
    case 0x05:
      return 42;
    case 0x07:
      return 21;
    case 0x0D:
      return 17;
    case 0x29:
    case 0x2E:
      return 6;
    case 0x33:
    case 0x34:
      return 11;
    case 0x42:
    case 0x43:
      return 8;
    case 0x4C:
      return 15;
    default:
      return 20;
  }
}

// The note after a 5-byte record's label, by its kind byte.
void print_five_byte_note(RunContext& ctx, uint16_t offset) {
  switch (get_byte(ctx.image, static_cast<uint16_t>(offset + 1))) {
    case 0x12:
      trace_line(ctx, "SEE Lib Thing???? ");
      break;
    case 0x1E:
      trace_line(ctx, "Mountain Thing??? ");
      break;
    case 0xE2:
      trace_line(ctx, "COLOR = %s ", colour_name(get_byte(ctx.image, static_cast<uint16_t>(offset + 3))));
      break;
    case 0xEF:
      trace_line(ctx, "Altitude thing??  ");
      break;
    case 0xF6:
      trace_line(ctx, "Middle Marker     ");
      break;
    case 0xF8:
      trace_line(ctx, "Outer Marker      ");
      break;
    case 0xFA:
      trace_line(ctx, "Inner Marker      ");
      break;
    default:
      break;
  }
}

// A range record takes the delta words written since the last reference point.
// It is rewritten first, so its dump shows the new range.
void rewrite_range(RunContext& ctx, const Label& label, uint16_t offset, int16_t low, int16_t high) {
  put_word(ctx.image, static_cast<uint16_t>(offset + 2), static_cast<uint16_t>(low));
  put_word(ctx.image, static_cast<uint16_t>(offset + 4), static_cast<uint16_t>(high));
  trace_record(ctx, label, offset, 10);
}

}  // namespace

// Treats the record at `offset` (of an object whose walk ends at `end`) and
// returns its length, or that of the run it starts; 0 ends the object's walk
// (the end code, an unknown code, an area outside the radius, or a variable
// record whose length word is 0).
static uint16_t walk_one_record(RunContext& ctx, uint16_t offset, uint32_t end) {
  SceneryImage& image = ctx.image;
  auto at = [offset](int delta) { return static_cast<uint16_t>(offset + delta); };
  uint8_t code = get_byte(image, offset);
  switch (code) {
    case 0x00:
    case 0x01:
    case 0x02:
      trace_record(ctx, "    ??  7 byte marker: ", offset, 7);
      return 7;
    case 0x03:
    case 0x35:
    case 0x4C:
    case 0x52:
      trace_record(ctx, "        2 byte marker: ", offset, 2);
      return 2;
    case 0x05:
      trace_record(ctx, "          NDB Beacon : ", offset, 16);
      rotate_center_record(ctx, at(3), at(7), offset);
      return 11;
    case 0x0B:
    case 0x8B: {
      // Only the first branch of an object may skip by its word, and only the
      // two lengths that frame a skipped object.
      uint16_t word = get_word(image, at(1));
      uint16_t length = !ctx.walk.first_branch_seen && (word == 5 || word == 12) ? word : 3;
      trace_record(ctx, "       Uncond. branch: ", offset, length);
      ctx.walk.first_branch_seen = true;
      return length;
    }
    case 0x0E:
    case 0x8E: {
      uint16_t word = get_word(image, at(1));
      uint16_t length = word == 8 || word == 19 ? word : 3;
      trace_record(ctx, "       Uncond. branch: ", offset, length);
      return length;
    }
    case 0x12:
      trace_line(ctx, "           line color: COLOR = %s ", colour_name(get_byte(image, at(1))));
      trace_bytes(ctx, offset, 2);
      return 2;
    case 0x15:
      rotate_heading_field(ctx, offset);
      rotate_delta_pair(ctx, at(7), 4, offset);
      return 16;
    case 0x16:
      rotate_heading_field(ctx, offset);
      return 9;
    case 0x17:
    case 0x19:
    case 0x29:
    case 0x2F:
    case 0x43:
      trace_record(ctx, "        1 byte marker: ", offset, 1);
      return 1;
    case 0x1D:
      trace_record(ctx, "           VOR Beacon: ", offset, 16);
      rotate_center_record(ctx, at(3), at(7), offset);
      return 11;
    case 0x1F:
      trace_record(ctx, "        SEE Skip Mark: ", offset, 3);
      return 3;
    case 0x20:
      trace_record(ctx, "   Conditional Branch: ", offset, 9);
      return 9;
    case 0x21:
    case 0x4D: {
      uint16_t length = get_word(image, at(1));
      trace_record(ctx, "      Variable Struct: ", offset, length);
      return length;
    }
    case 0x22:
      return 3;
    case 0x23:
      trace_record(ctx, "   Conditional Branch: ", offset, 7);
      return 7;
    case 0x24:
      rotate_center_record(ctx, at(2), at(10), offset);
      return 14;
    case 0x25:
      trace_line(ctx, "        5 byte Record: ");
      print_five_byte_note(ctx, offset);
      trace_bytes(ctx, offset, 5);
      return 5;
    case 0x28: {
      uint16_t length = get_byte(image, at(1)) == 0x36 ? 8 : 1;
      trace_record(ctx, "        Bldg ???? Rec: ", offset, length);
      return length;
    }
    case 0x2A:
      trace_record(ctx, "   2 SEE Delta Points: ", offset, 8);
      rotate_delta_pair(ctx, at(1), 4, offset);
      // The second point is judged by the byte at +6, not by the record's code.
      rotate_delta_pair(ctx, at(7), 4, at(6));
      return 14;
    case 0x31:
      rotate_delta_pair(ctx, at(2), 4, offset);
      store_mountain_point(ctx, get_byte(image, at(1)), at(2), 4);
      return 8;
    case 0x32:
    case 0x33:
      trace_record(ctx, "      Move to SEE Pt#: ", offset, 2);
      return 2;
    case 0x3E:
      return rotate_area_record(ctx, offset) ? 9 : 0;
    case 0x40:
    case 0x41:
    case 0xC0:
      // Most records of a large file are plain delta points, many in runs.
      if (delta_runs_allowed(ctx)) return turn_delta_run(ctx, offset, end);
      rotate_delta_pair(ctx, at(1), 2, offset);
      return 5;
    case 0x44:
    case 0x48:
    case 0x4E:
      trace_line(ctx, "   4 byte marker %c%c%c%c: ", code, file_char(ctx, get_byte(image, at(1))),
                 file_char(ctx, get_byte(image, at(2))), file_char(ctx, get_byte(image, at(3))));
      trace_bytes(ctx, offset, 4);
      return 4;
    case 0x4F:
      trace_record(ctx, "           ILS Beacon: ", offset, 16);
      rotate_center_record(ctx, at(3), at(7), offset);
      rotate_ils_heading(ctx, offset);
      return 15;
    case 0x50:
    case 0xD0:
      trace_record(ctx, "        Runway Record: ", offset, 35);
      rotate_runway_record(ctx, offset);
      return 35;
    case 0x51:
      return 1;
    case 0x53: {
      uint16_t length = wall_length(get_byte(image, at(1)));
      trace_record(ctx, "        Bldg Wall Rec: ", offset, length);
      return length;
    }
    case 0x58:
      trace_record(ctx, "       SEE Text Block: ", offset, 48);
      if (ctx.settings.trace) {
        trace_line(ctx, "             SEE Text: '");
        print_file_text(ctx, at(10));
        trace_line(ctx, "'\n");
      }
      if (ctx.observer) report_text(ctx, PointKind::kText, at(10), 32);
      return 43;
    case 0x5A:
      rotate_mountain_triangle(ctx, offset);
      return 10;
    case 0x6F:
      trace_record(ctx, "    ?? 11 byte marker: ", offset, 12);
      return 11;
    case kEndCode:
      return 0;
    case 0x9C:
      rewrite_range(ctx, "          New E Range: ", offset, ctx.walk.east_min, ctx.walk.east_max);
      return 6;
    case 0x9E:
      return 6;
    case 0xA0:
      rewrite_range(ctx, "          New N Range: ", offset, ctx.walk.north_min, ctx.walk.north_max);
      return 6;
    default:
      trace_unexpected(ctx, offset);
      ++ctx.stats.unexpected;
      return 0;
  }
}

void walk_records(RunContext& ctx, uint16_t start) {
  // The walk ends at the object's end or the file's, whichever comes first. A
  // length that would carry it past the top of the image, back to records
  // already walked, ends it too: the file always ends below the top.
  const uint32_t end = std::min<uint32_t>(ctx.image.loaded_length, ctx.walk.object_end);
  for (uint32_t offset = start; offset < end;) {
    ++ctx.stats.counts[get_byte(ctx.image, static_cast<uint16_t>(offset))];
    uint16_t length = walk_one_record(ctx, static_cast<uint16_t>(offset), end);
    if (length == 0) break;
    offset += length;
  }
}

}  // namespace scnturn
