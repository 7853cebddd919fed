// What scnfit notes of a run beyond its files' own lines: files turned about
// another header's center, and an origin typed East first.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "fit/constraints.h"
#include "image/format.h"
#include "listing/listing.h"
#include "run/fit_state.h"

namespace scnturn {

void note_header_centers(RunContext& ctx, const FitState& s) {
  if (s.o.center.kind != FitOptions::CenterKind::kHeader || !s.have_center) return;
  std::vector<std::string> others;
  size_t statics = 0;
  for (const InputFile& f : s.files) {
    if (!f.has_header) continue;
    ++statics;
    if (f.header_north != s.turn.north || f.header_east != s.turn.east) others.push_back(f.path);
  }
  if (others.empty()) return;
  explain(ctx,
          "%zu of the %zu static files %s a header center other than %s's, which every file turns about "
          "(%s): --center=each turns each about its own",
          others.size(), statics, others.size() == 1 ? "has" : "have", s.center_file.c_str(),
          names_in_short(others).c_str());
}

// The origin's N,E typed East first moves every position wanted in degrees
// by one shift, (N - E, E - N). A turn moves the middle of the stored
// positions they belong to by at most twice its distance from the center
// (with the center fitted: twice the farthest point's distance from that
// middle, past which the fit takes it for a shift), and a reading by at
// most kReadingLimit more.
void say_swapped_origin(RunContext& ctx, const FitState& s) {
  const GeoOrigin& origin = s.o.geo.origin;
  if (!s.o.geo.origin_given || origin.at.east == origin.at.north) return;
  std::set<int> in_degrees;
  for (const FitOptions::Point& p : s.o.wanted.points)
    if (p.want_in_degrees) in_degrees.insert(p.order);
  FitPosition from, want;
  double count = 0;
  for (const Constraint& c : s.constraints) {
    if (c.runway || !(c.of_runway || in_degrees.count(c.order) > 0)) continue;
    from = {from.east + c.from.east, from.north + c.from.north};
    want = {want.east + c.want.east, want.north + c.want.north};
    ++count;
  }
  if (count == 0) return;
  from = {from.east / count, from.north / count};
  want = {want.east / count, want.north / count};
  double reach = 0;
  if (s.o.center.kind == FitOptions::CenterKind::kFit) {
    for (const Constraint& c : s.constraints)
      if (!c.runway) reach = std::max(reach, std::hypot(c.from.east - from.east, c.from.north - from.north));
  } else {
    FitPosition center{s.turn.east / kInternalPerFs, s.turn.north / kInternalPerFs};
    reach = std::hypot(from.east - center.east, from.north - center.north);
  }
  reach = 2 * reach + kReadingLimit;
  const double shift = origin.at.north - origin.at.east;
  double given = std::hypot(want.east - from.east, want.north - from.north);
  double swapped = std::hypot(want.east + shift - from.east, want.north - shift - from.north);
  if (given <= reach || swapped > reach) return;
  size_t colon = s.o.geo.origin_text.find(':');
  std::string offer =
      s.o.geo.origin_text.substr(0, colon + 1) + swapped_pair(s.o.geo.origin_text.substr(colon + 1));
  explain(
      ctx,
      "--origin=%s: the positions wanted in degrees lie %.1f FS units from the stored ones, farther than a "
      "turn about the center carries them (typed East first? --origin=%s puts them %.1f FS units away)",
      s.o.geo.origin_text.c_str(), given, offer.c_str(), swapped);
}

}  // namespace scnturn
