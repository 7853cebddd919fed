#include "geometry/heading.h"

#include <cmath>

#include "geometry/rotation.h"
#include "image/scenery_image.h"
#include "listing/listing.h"
#include "state/run_context.h"

namespace scnturn {

double normalize_degrees(double angle) {
  // fmod is exact, and leaves an angle already within a turn as it is.
  double r = angle > -360.0 && angle < 360.0 ? angle : std::fmod(angle, 360.0);
  if (r < 0) r = extended_sum(r, 360.0);
  // A tiny negative angle plus a full turn rounds to 360.0 itself.
  if (r == 360.0) r = 0.0;
  if (r == 0.0) r = std::signbit(angle) && angle == 0.0 ? -0.0 : 0.0;
  return r;
}

struct HeadingTurn {
  double old_degrees;
  double new_degrees;     // as turned, which the listing prints
  double stored_degrees;  // as the new word holds it, which a reader of the file finds
};

static HeadingTurn turn_heading_word(RunContext& ctx, uint16_t field, double units) {
  double old_degrees = heading_from_word(get_word(ctx.image, field), units);
  double new_degrees = normalize_degrees(extended_sum(ctx.rotation.degrees, old_degrees));
  uint16_t word = heading_to_word(new_degrees, units);
  put_word(ctx.image, field, word);
  return {old_degrees, new_degrees, heading_from_word(word, units)};
}

// The heading of a runway or moving object, at the reference point it has just
// become.
static void report_heading(RunContext& ctx, uint16_t record, HeadingTurn t, int designation, int before) {
  report_point(ctx, {.kind = PointKind::kHeading,
                     .code = get_byte(ctx.image, record),
                     .east_before = ctx.walk.old_ref_east,
                     .north_before = ctx.walk.old_ref_north,
                     .east_after = ctx.walk.new_ref_east,
                     .north_after = ctx.walk.new_ref_north,
                     .heading_before = t.old_degrees,
                     .heading_after = t.stored_degrees,
                     .designation = designation,
                     .designation_before = before});
}

void rotate_heading_field(RunContext& ctx, uint16_t record) {
  trace_record(ctx, "         Rotating Hdg: ", record, 16);
  HeadingTurn t = turn_heading_word(ctx, static_cast<uint16_t>(record + 5), kHeadingUnits);
  trace_line(ctx, "           Hdg Change: %.3f deg. -> %.3f deg\n", t.old_degrees, t.new_degrees);
}

static uint8_t runway_designation(double heading) {
  // The runway number is the heading to the nearest 10 degrees; 0 rather than 36
  // just east of North.
  unsigned n = truncate_low32((Extended(heading) + 5.0) / 10.0);
  return static_cast<uint8_t>((n / 10) * 16 + n % 10);
}

void rotate_runway_record(RunContext& ctx, uint16_t record) {
  rotate_center_record(ctx, static_cast<uint16_t>(record + 1), static_cast<uint16_t>(record + 9), record);
  HeadingTurn t = turn_heading_word(ctx, static_cast<uint16_t>(record + 29), kHeadingUnits);
  uint16_t designation_field = static_cast<uint16_t>(record + 21);
  uint8_t old_designation = get_byte(ctx.image, designation_field);
  uint8_t new_designation = runway_designation(t.new_degrees);
  put_byte(ctx.image, designation_field, new_designation);
  if (ctx.observer) report_heading(ctx, record, t, new_designation, old_designation);
  trace_line(ctx, "       Runway Heading: %.3f deg. -> %.3f deg\n", t.old_degrees, t.new_degrees);
  trace_line(ctx, "   Runway Designation: %02X -> %02X\n", old_designation, new_designation);
}

void rotate_ils_heading(RunContext& ctx, uint16_t record) {
  HeadingTurn t = turn_heading_word(ctx, static_cast<uint16_t>(record + 11), kIlsHeadingUnits);
  trace_line(ctx, "          ILS Heading: %.3f deg. -> %.3f deg\n", t.old_degrees, t.new_degrees);
}

void rotate_dynamic_heading(RunContext& ctx, uint16_t record) {
  rotate_center_record(ctx, static_cast<uint16_t>(record + 1), static_cast<uint16_t>(record + 9), record);
  HeadingTurn t = turn_heading_word(ctx, static_cast<uint16_t>(record + 17), kHeadingUnits);
  if (ctx.observer) report_heading(ctx, record, t, -1, -1);
  trace_line(ctx, "      Dynamic Obj Hdg: %.3f deg. -> %.3f deg\n", t.old_degrees, t.new_degrees);
}

}  // namespace scnturn
