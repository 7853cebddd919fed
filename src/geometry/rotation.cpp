#include "geometry/rotation.h"

#include "image/format.h"
#include "image/scenery_image.h"
#include "listing/listing.h"
#include "state/run_context.h"

namespace scnturn {

void report_point(RunContext& ctx, PointEvent event) {
  event.object_type = ctx.file_kind == kDynamicKind ? 0 : ctx.walk.object_type;
  event.object_start = ctx.walk.object_start;
  event.object_end = ctx.walk.object_end;
  ctx.observer->point(ctx.observer->user, event);
}

void report_text(RunContext& ctx, PointKind kind, uint16_t offset, unsigned room) {
  PointEvent e{.kind = kind,
               .east_before = ctx.walk.old_ref_east,
               .north_before = ctx.walk.old_ref_north,
               .east_after = ctx.walk.new_ref_east,
               .north_after = ctx.walk.new_ref_north};
  for (unsigned i = 0; i < room && i + 1 < sizeof e.text; ++i) {
    uint8_t c = get_byte(ctx.image, static_cast<uint16_t>(offset + i));
    if (c == 0) break;
    e.text[i] = static_cast<char>(c);
  }
  report_point(ctx, e);
}

static constexpr uint8_t kHeadingWithDelta = 0x15;

// The two listing lines of a rotated point, kept apart from the arithmetic so
// that a run without the listing pays nothing for them.
[[gnu::cold, gnu::noinline]] static void trace_rotation(RunContext& ctx, double old_north, double old_east,
                                                        double dn, double de, double n2, double e2,
                                                        double north, double east) {
  emit(ctx,
       "             Original: (%.5f,%.5f) -> (%.5f,%.5f) \n"
       "              Rotated: (%.5f,%.5f) ->  (%.5f,%.5f) \n",
       old_east / kInternalPerFs, old_north / kInternalPerFs, de / kInternalPerFs, dn / kInternalPerFs,
       e2 / kInternalPerFs, n2 / kInternalPerFs, east / kInternalPerFs, north / kInternalPerFs);
}

struct TurnedOffsets {
  double dn, de;  // offsets from the center, before
  double n2, e2;  // and after
};

// Each named quantity is an extended-precision expression rounded once, where
// it is stored: scenery rotated with this tool has always come out that way.
static inline TurnedOffsets turn_point(const RotationSetup& r, double& north, double& east) {
  double dn = extended_difference(north, r.center_north);
  double de = extended_difference(east, r.center_east);
  double e2 = extended_products_difference(r.cos_a, de, r.sin_a, dn);
  double n2 = extended_products_sum(r.sin_a, de, r.cos_a, dn);
  north = extended_sum(r.center_north, n2);
  east = extended_sum(r.center_east, e2);
  return {dn, de, n2, e2};
}

void rotate_point(RunContext& ctx, double& north, double& east) {
  double old_north = north;
  double old_east = east;
  TurnedOffsets t = turn_point(ctx.rotation, north, east);
  if (ctx.settings.trace) trace_rotation(ctx, old_north, old_east, t.dn, t.de, t.n2, t.e2, north, east);
}

// A run with neither the listing nor an observer is quiet: the reference and
// delta points, nearly all of a file's work, then turn without a call, and so
// without saving registers. Both forms do the same arithmetic.
static bool quiet(const RunContext& ctx) { return !ctx.settings.trace && ctx.observer == nullptr; }

template <bool kQuiet>
static inline void turn(RunContext& ctx, double& north, double& east) {
  if constexpr (kQuiet) {
    turn_point(ctx.rotation, north, east);
  } else {
    rotate_point(ctx, north, east);
  }
}

bool outside_radius(const RunContext& ctx, double north, double east) {
  double de = extended_difference(east, ctx.rotation.center_east);
  double dn = extended_difference(north, ctx.rotation.center_north);
  Extended distance_sq = Extended(de) * de + Extended(dn) * dn;
  return distance_sq > ctx.rotation.radius_sq;
}

template <bool kQuiet>
static bool turn_area_record(RunContext& ctx, uint16_t record) {
  if constexpr (!kQuiet) trace_record(ctx, "        Rotating area: ", record, 9);
  uint16_t north_field = static_cast<uint16_t>(record + 3);
  uint16_t east_field = static_cast<uint16_t>(record + 5);
  double north = coord_from_high(ctx.image, north_field);
  double east = coord_from_high(ctx.image, east_field);
  if (ctx.rotation.radius_limited && outside_radius(ctx, north, east)) {
    if constexpr (!kQuiet) {
      trace_line(ctx, "      Object skipped, outside radius of rotation\n");
      if (ctx.observer)
        report_point(ctx, {.kind = PointKind::kArea,
                           .skip = Skip::kRadius,
                           .code = 0x3E,
                           .east_before = east,
                           .north_before = north,
                           .east_after = east,
                           .north_after = north});
    }
    return false;
  }
  double north_before = north, east_before = east;
  turn<kQuiet>(ctx, north, east);
  coord_to_high(ctx.image, north_field, north);
  coord_to_high(ctx.image, east_field, east);
  if constexpr (!kQuiet) {
    if (ctx.observer) {
      report_point(ctx, {.kind = PointKind::kArea,
                         .code = 0x3E,
                         .east_before = east_before,
                         .north_before = north_before,
                         .east_after = coord_from_high(ctx.image, east_field),
                         .north_after = coord_from_high(ctx.image, north_field)});
    }
  }
  return true;
}

bool rotate_area_record(RunContext& ctx, uint16_t record) {
  return quiet(ctx) ? turn_area_record<true>(ctx, record) : turn_area_record<false>(ctx, record);
}

template <bool kQuiet>
[[gnu::noinline]] static void turn_center_record(RunContext& ctx, uint16_t east_offset, uint16_t north_offset,
                                                 uint16_t record) {
  if constexpr (!kQuiet) trace_record(ctx, "      Rotating Center: ", record, 15);
  WalkState& w = ctx.walk;
  double east = coord_from_long(ctx.image, east_offset);
  double north = coord_from_long(ctx.image, north_offset);
  w.old_ref_east = east;
  w.old_ref_north = north;
  w.east_min = w.east_max = w.north_min = w.north_max = 0;
  turn<kQuiet>(ctx, north, east);
  // Delta points are encoded against the reference a reader will decode.
  w.new_ref_east = coord_to_long(ctx.image, east_offset, east);
  w.new_ref_north = coord_to_long(ctx.image, north_offset, north);
  if constexpr (!kQuiet) {
    if (ctx.observer) {
      PointKind kind = ctx.file_kind == kDynamicKind ? PointKind::kDynamicLocation : PointKind::kReference;
      report_point(ctx, {.kind = kind,
                         .code = get_byte(ctx.image, record),
                         .east_before = w.old_ref_east,
                         .north_before = w.old_ref_north,
                         .east_after = w.new_ref_east,
                         .north_after = w.new_ref_north});
    }
  }
}

void rotate_center_record(RunContext& ctx, uint16_t east_offset, uint16_t north_offset, uint16_t record) {
  if (quiet(ctx)) {
    turn_center_record<true>(ctx, east_offset, north_offset, record);
  } else {
    turn_center_record<false>(ctx, east_offset, north_offset, record);
  }
}

static void widen(int16_t& low, int16_t& high, int16_t value) {
  if (value < low) low = value;
  if (value > high) high = value;
}

// The delta point of two words: decoded against the reference as read,
// turned, encoded against the reference as written, and taken into the
// ranges; (east, north) is the point as decoded.
template <bool kQuiet>
static inline void turn_delta_words(RunContext& ctx, uint16_t east_word, uint16_t north_word, double& east,
                                    double& north) {
  WalkState& w = ctx.walk;
  east = coord_from_delta(ctx.image, east_word, w.old_ref_east);
  north = coord_from_delta(ctx.image, north_word, w.old_ref_north);
  double turned_north = north, turned_east = east;
  turn<kQuiet>(ctx, turned_north, turned_east);
  widen(w.east_min, w.east_max,
        static_cast<int16_t>(coord_to_delta(ctx.image, east_word, w.new_ref_east, turned_east)));
  widen(w.north_min, w.north_max,
        static_cast<int16_t>(coord_to_delta(ctx.image, north_word, w.new_ref_north, turned_north)));
}

template <bool kQuiet>
[[gnu::noinline]] static void turn_delta_pair(RunContext& ctx, uint16_t first_word, uint16_t distance,
                                              uint16_t record) {
  uint16_t dump_length = static_cast<uint16_t>(distance + 4);
  // Timing gates carry SEE delta points that must stay where they are; only the
  // delta point of a heading record moves with the gate.
  if (ctx.walk.object_type == kGate && get_byte(ctx.image, record) != kHeadingWithDelta) {
    if constexpr (!kQuiet) {
      trace_record(ctx, "       Skip SEE Delta: ", record, dump_length);
      if (ctx.observer) {
        double east = coord_from_delta(ctx.image, first_word, ctx.walk.old_ref_east);
        double north =
            coord_from_delta(ctx.image, static_cast<uint16_t>(first_word + distance), ctx.walk.old_ref_north);
        report_point(ctx, {.kind = PointKind::kDelta,
                           .skip = Skip::kGate,
                           .code = get_byte(ctx.image, record),
                           .east_before = east,
                           .north_before = north,
                           .east_after = east,
                           .north_after = north});
      }
    }
    return;
  }
  if constexpr (!kQuiet) trace_record(ctx, "      Rotating Rel Pt: ", record, dump_length);
  WalkState& w = ctx.walk;
  uint16_t north_word = static_cast<uint16_t>(first_word + distance);
  double east_before, north_before;
  turn_delta_words<kQuiet>(ctx, first_word, north_word, east_before, north_before);
  if constexpr (!kQuiet) {
    if (ctx.observer) {
      uint8_t code = get_byte(ctx.image, record);
      report_point(ctx, {.kind = code == 0x31 ? PointKind::kMountainVertex : PointKind::kDelta,
                         .code = code,
                         .east_before = east_before,
                         .north_before = north_before,
                         .east_after = coord_from_delta(ctx.image, first_word, w.new_ref_east),
                         .north_after = coord_from_delta(ctx.image, north_word, w.new_ref_north)});
    }
  }
}

bool delta_runs_allowed(const RunContext& ctx) { return quiet(ctx) && ctx.walk.object_type != kGate; }

uint16_t turn_delta_run(RunContext& ctx, uint32_t offset, uint32_t end) {
  uint32_t at = offset;
  for (;;) {
    double east, north;
    turn_delta_words<true>(ctx, static_cast<uint16_t>(at + 1), static_cast<uint16_t>(at + 3), east, north);
    at += 5;
    if (at >= end) break;
    uint8_t code = ctx.image.buffer[at];
    if (!is_plain_delta(code)) break;
    ++ctx.stats.counts[code];
  }
  return static_cast<uint16_t>(at - offset);
}

void rotate_delta_pair(RunContext& ctx, uint16_t first_word, uint16_t distance, uint16_t record) {
  if (quiet(ctx)) {
    turn_delta_pair<true>(ctx, first_word, distance, record);
  } else {
    turn_delta_pair<false>(ctx, first_word, distance, record);
  }
}

}  // namespace scnturn
