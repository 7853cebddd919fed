#include "fit/constraints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "fit/runway_ends.h"
#include "image/format.h"

namespace scnturn {

namespace {

std::string type_name(uint16_t code) {
  const ObjectType* t = object_type(code);
  return t == nullptr ? "moving object" : t->map_class;
}

FitPosition position_before(const PointEvent& e) {
  return {e.east_before / kInternalPerFs, e.north_before / kInternalPerFs};
}

}  // namespace

bool is_position(PointKind kind) {
  return kind != PointKind::kHeading && kind != PointKind::kText && kind != PointKind::kObjectStart;
}

int bcd_number(int designation) { return (designation >> 4) * 10 + (designation & 15); }

Constraint point_constraint(const std::string& text, FitPosition from, FitPosition want, const Snap& snap) {
  Constraint c;
  c.text = text;
  c.from = from;
  c.want = want;
  if (!snap.found) return c;
  const PointEvent& e = snap.event;
  c.snapped = true;
  c.at = snap.at;
  c.from = position_before(e);
  char said[200];
  std::snprintf(said, sizeof said, "%s %zu, record 0x%02X of the object at 0x%04X of ",
                type_name(e.object_type).c_str(), size_t{snap.object_number}, unsigned{e.code},
                unsigned{e.object_start});
  c.snapped_to = said;
  return c;
}

std::string swapped_pair(const std::string& pair) {
  size_t comma = pair.find(',');
  if (comma == std::string::npos) return std::string();
  // Labelled numbers keep their places and trade labels.
  std::string a = pair.substr(0, comma), b = pair.substr(comma + 1);
  auto labelled = [](const std::string& n) { return !n.empty() && std::strchr("NnEe", n[0]) != nullptr; };
  if (labelled(a) && labelled(b)) return b.substr(0, 1) + a.substr(1) + "," + a.substr(0, 1) + b.substr(1);
  return b + "," + a;
}

std::string swapped_pairs(const std::string& text) {
  size_t colon = text.find(':');
  if (colon == std::string::npos) return "";
  std::string from = swapped_pair(text.substr(0, colon)), want = swapped_pair(text.substr(colon + 1));
  return from.empty() || want.empty() ? "" : from + ":" + want;
}

std::vector<Constraint> runway_constraints(const std::string& text, int number, double want_heading,
                                           int want_decimals, const std::vector<MetEvent>& runways) {
  std::vector<Constraint> found;
  double stored = 0, as_listed = 0;
  for (const MetEvent& met : runways) {
    const PointEvent& e = met.event;
    if (e.kind != PointKind::kHeading || e.designation_before < 0) continue;
    const RunwayEnd end = runway_end_named(number, bcd_number(e.designation_before));
    if (end == RunwayEnd::kNeither) continue;
    Constraint c;
    c.runway = true;
    c.text = text;
    c.number = bcd_number(e.designation_before);
    c.number_given = number;
    c.other_end = end == RunwayEnd::kOther;
    // A library's runways are mostly copies of a few: the heading as
    // listed is found again only for another heading stored.
    if (found.empty() || e.heading_before != stored) {
      char listed[40];
      std::snprintf(listed, sizeof listed, "%.3f", e.heading_before);
      stored = e.heading_before;
      as_listed = std::strtod(listed, nullptr);
    }
    c.from_heading = as_listed;
    c.want_heading = want_heading;
    if (c.other_end) {  // in [0, 360), as a chart gives it
      c.want_heading = std::fmod(want_heading - 180, 360.0);
      if (c.want_heading < 0) c.want_heading += 360;
    }
    c.decimals = std::max(3, want_decimals);
    c.at = met.at;
    found.push_back(c);
  }
  return found;
}

}  // namespace scnturn
