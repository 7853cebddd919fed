#include "walkers/dynamic_walker.h"

#include "geometry/heading.h"
#include "geometry/rotation.h"
#include "image/scenery_image.h"
#include "listing/listing.h"
#include "state/run_context.h"

namespace scnturn {

static constexpr uint16_t kTableBoundField = 10;
static constexpr uint16_t kEntrySize = 48;
static constexpr unsigned kNameLength = 30;

void scan_dynamic_table(RunContext& ctx, uint16_t table, uint16_t count) {
  trace_line(ctx, "\n---------------------------------------------\nScanning Dynamic Scenery at offset %u\n",
             table);
  uint32_t entry = table;
  for (unsigned n = 0; n < count && entry < get_word(ctx.image, kTableBoundField); ++n) {
    auto at = [entry](int delta) { return static_cast<uint16_t>(entry + delta); };
    uint16_t path = get_word(ctx.image, at(4));
    ctx.walk.object_size = get_word(ctx.image, at(6));
    ctx.walk.object_start = path;
    ctx.walk.object_end = static_cast<uint16_t>(path + ctx.walk.object_size);
    if (ctx.observer) report_text(ctx, PointKind::kObjectStart, at(18), kNameLength);
    if (ctx.settings.trace) {
      // The name ends at its first zero byte, which is not shown.
      char name[kNameLength + 1] = {};
      for (unsigned i = 0; i < kNameLength; ++i) {
        uint8_t c = get_byte(ctx.image, at(18 + static_cast<int>(i)));
        if (c == 0) break;
        name[i] = file_char(ctx, c);
      }
      trace_line(ctx, "\n #%-3u Model:%04X  Name:%s offset:%u (sz:%d)\n", n + 1, get_word(ctx.image, at(2)),
                 name, path, static_cast<int16_t>(ctx.walk.object_size));
      trace_line(ctx, "                       ");
      trace_bytes(ctx, at(0), 32);
    }
    walk_path_records(ctx, path);
    // An entry so near the top that the next would wrap is the table's last.
    if (entry + kEntrySize > 0xFFFFu) break;
    entry += kEntrySize;
  }
}

void walk_path_records(RunContext& ctx, uint16_t path) {
  uint32_t offset = path;
  while (offset < ctx.image.loaded_length && offset < ctx.walk.object_end) {
    uint16_t here = static_cast<uint16_t>(offset);
    uint16_t length = 0;
    switch (get_byte(ctx.image, here)) {
      case 0x00:
        trace_record(ctx, "     Initial Location: ", here, 21);
        rotate_dynamic_heading(ctx, here);
        length = 20;
        break;
      case 0xFF:
        trace_record(ctx, "        Next Location: ", here, 22);
        rotate_dynamic_heading(ctx, here);
        length = 21;
        break;
      case 0x02:
        trace_record(ctx, "        Aspect Change: ", here, 5);
        length = 5;
        break;
      case 0x06:
        trace_record(ctx, "         Takeoff/Land: ", here, 3);
        length = 2;
        break;
      case 0x04:
        trace_record(ctx, "       End Of Pattern: ", here, 2);
        return;
      default:
        trace_unexpected(ctx, here);
        return;
    }
    // A record so near the top that the next would wrap ends the path.
    if (offset + length > 0xFFFFu) return;
    offset += length;
  }
}

}  // namespace scnturn
