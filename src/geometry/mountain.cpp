#include "geometry/mountain.h"

#include <cmath>

#include "image/format.h"
#include "image/scenery_image.h"
#include "listing/listing.h"
#include "numeric/bit_cast.h"
#include "state/run_context.h"

namespace scnturn {

void store_mountain_point(RunContext& ctx, uint16_t point_number, uint16_t first_word, uint16_t distance) {
  unsigned i = point_number & 0x7F;
  MountainPointTable& t = ctx.mountain;
  t.east[i] = coord_from_delta(ctx.image, first_word, ctx.walk.new_ref_east);
  t.north[i] =
      coord_from_delta(ctx.image, static_cast<uint16_t>(first_word + distance), ctx.walk.new_ref_north);
  t.altitude[i] = get_word(ctx.image, static_cast<uint16_t>(first_word + 2)) * 256.0;
}

namespace {

// A vertex in the order of the normal's components: East, altitude, North.
struct Triple {
  double e, a, n;
};

double difference(double x, double y) { return extended_difference(x, y); }

double cross_term(double p, double q, double r, double s) { return extended_products_difference(p, q, r, s); }

// Every vertex value is finite, so halving always ends; an infinity could only
// come from a fault and would halve forever, so it ends the loop too.
bool out_of_range(double x) { return (x > 16383.0 || x < -16383.0) && std::isfinite(x); }

// The largest finite magnitude of the three, or 0.
double largest_finite(double east, double altitude, double north) {
  double largest = 0;
  for (double x : {east, altitude, north}) {
    double m = std::fabs(x);
    if (std::isfinite(m) && m > largest) largest = m;
  }
  return largest;
}

// Halves the three together until no finite one is out of range. Halving a
// normal double is exact, so k halvings are one product by 2^-k, found from
// the largest one's exponent; only where a halving would reach the
// subnormals, and round, is it done step by step.
}  // namespace

void halve_to_fit(double& east, double& altitude, double& north) {
  double largest = largest_finite(east, altitude, north);
  if (!out_of_range(largest)) return;
  int exponent = static_cast<int>(bit_cast<uint64_t>(largest) >> 52 & 0x7FF) - 1023;  // largest >= 2^exponent
  int halvings = exponent - 13;  // largest / 2^halvings lies in [2^13, 2^14)
  double scale = bit_cast<double>(static_cast<uint64_t>(1023 - halvings) << 52);
  if (out_of_range(largest * scale)) {
    ++halvings;
    scale /= 2.0;
  }
  double smallest_kept = bit_cast<double>(static_cast<uint64_t>(1 + halvings) << 52);  // 2^(halvings - 1022)
  bool exact = true;
  for (double x : {east, altitude, north}) exact = exact && (x == 0 || !(std::fabs(x) < smallest_kept));
  if (exact) {
    east *= scale;
    altitude *= scale;
    north *= scale;
    return;
  }
  while (out_of_range(east) || out_of_range(altitude) || out_of_range(north)) {
    east /= 2.0;
    altitude /= 2.0;
    north /= 2.0;
  }
}

// A vertex line; the second and third carry their offset from the first vertex,
// except when the first is point 0.
static void print_vertex(RunContext& ctx, unsigned k, bool with_delta, unsigned first) {
  const MountainPointTable& t = ctx.mountain;
  trace_line(ctx, "        Pt#%02X (%.3f,%.3f,%.3f)", k, t.east[k] / kInternalPerFs,
             t.north[k] / kInternalPerFs, t.altitude[k] / kInternalPerFs);
  if (with_delta) {
    trace_line(ctx, "  delta = (%.3f,%.3f,%.3f)", difference(t.east[k], t.east[first]) / kInternalPerFs,
               difference(t.north[k], t.north[first]) / kInternalPerFs,
               difference(t.altitude[k], t.altitude[first]) / kInternalPerFs);
  }
  trace_line(ctx, "\n");
}

void rotate_mountain_triangle(RunContext& ctx, uint16_t record) {
  const MountainPointTable& t = ctx.mountain;
  unsigned k[3];
  Triple v[3];
  for (int i = 0; i < 3; ++i) {
    k[i] = get_byte(ctx.image, static_cast<uint16_t>(record + 7 + i)) & 0x7Fu;
    v[i] = {t.east[k[i]], t.altitude[k[i]], t.north[k[i]]};
  }
  Triple e1{difference(v[1].e, v[0].e), difference(v[1].a, v[0].a), difference(v[1].n, v[0].n)};
  Triple e2{difference(v[2].e, v[0].e), difference(v[2].a, v[0].a), difference(v[2].n, v[0].n)};
  Triple normal{cross_term(e1.a, e2.n, e1.n, e2.a), cross_term(e1.n, e2.e, e1.e, e2.n),
                cross_term(e1.e, e2.a, e1.a, e2.e)};
  // Halve all three together, so the direction is kept, until the normal fits a
  // signed word with room to spare.
  halve_to_fit(normal.e, normal.a, normal.n);
  if (ctx.settings.trace) {
    trace_record(ctx, "    Mountain Triangle: ", record, 10);
    for (int i = 0; i < 3; ++i) print_vertex(ctx, k[i], i > 0 && k[0] != 0, k[0]);
    trace_line(ctx, "        Cross Product: (%d,%d,%d)\n",
               get_signed_word(ctx.image, static_cast<uint16_t>(record + 1)),
               get_signed_word(ctx.image, static_cast<uint16_t>(record + 3)),
               get_signed_word(ctx.image, static_cast<uint16_t>(record + 5)));
    trace_line(ctx, "    New Cross Product: (%.3f,%.3f,%.3f)\n", normal.e, normal.a, normal.n);
  }
  put_word(ctx.image, static_cast<uint16_t>(record + 1), round_to_word(normal.e));
  put_word(ctx.image, static_cast<uint16_t>(record + 3), round_to_word(normal.a));
  put_word(ctx.image, static_cast<uint16_t>(record + 5), round_to_word(normal.n));
  trace_record(ctx, "         New Triangle: ", record, 10);
}

}  // namespace scnturn
