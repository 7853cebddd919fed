#include "fit/constraints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "image/format.h"

namespace scnturn {

namespace {

std::string type_name(uint16_t code) {
  const ObjectType* t = object_type(code);
  return t == nullptr ? "moving object" : t->map_class;
}

// Which object of its type, counted from 1, the event belongs to.
size_t object_number(const Survey& events, size_t index) {
  size_t number = 0;
  const PointEvent& e = events[index];
  std::set<uint32_t> seen;
  for (size_t i = 0; i <= index; ++i) {
    const PointEvent& o = events[i];
    if (o.object_type != e.object_type) continue;
    uint32_t key = static_cast<uint32_t>(o.object_start) << 16 | o.object_end;
    if (seen.insert(key).second) ++number;
  }
  return number;
}

FitPosition position_before(const PointEvent& e) {
  return {e.east_before / kInternalPerFs, e.north_before / kInternalPerFs};
}

}  // namespace

bool is_position(PointKind kind) {
  return kind != PointKind::kHeading && kind != PointKind::kText && kind != PointKind::kObjectStart;
}

int bcd_number(int designation) { return (designation >> 4) * 10 + (designation & 15); }

Constraint point_constraint(const std::string& text, FitPosition from, FitPosition want,
                            const std::vector<Survey>& surveys) {
  Constraint c;
  c.text = text;
  c.from = from;
  c.want = want;
  double best = kSnapDistance * kSnapDistance;
  for (size_t f = 0; f < surveys.size(); ++f) {
    for (size_t i = 0; i < surveys[f].size(); ++i) {
      const PointEvent& e = surveys[f][i];
      if (!is_position(e.kind)) continue;
      FitPosition at = position_before(e);
      double de = at.east - from.east, dn = at.north - from.north;
      double d = de * de + dn * dn;
      bool finer = c.snapped && d == best && surveys[c.at.file][c.at.event].kind == PointKind::kArea &&
                   e.kind != PointKind::kArea;
      if (d < best || (d == best && !c.snapped) || finer) {
        best = d;
        c.snapped = true;
        c.at = {f, i};
      }
    }
  }
  if (!c.snapped) return c;
  const PointEvent& e = surveys[c.at.file][c.at.event];
  c.from = position_before(e);
  char said[200];
  std::snprintf(said, sizeof said, "%s %zu, record 0x%02X of the object at 0x%04X of ",
                type_name(e.object_type).c_str(), object_number(surveys[c.at.file], c.at.event),
                unsigned{e.code}, unsigned{e.object_start});
  c.snapped_to = said;
  return c;
}

Nearest nearest_stored(FitPosition at, const std::vector<Survey>& surveys) {
  Nearest best;
  for (const Survey& events : surveys) {
    for (const PointEvent& e : events) {
      if (!is_position(e.kind)) continue;
      FitPosition p = position_before(e);
      double d = std::hypot(p.east - at.east, p.north - at.north);
      if (!best.found || d < best.distance) best = {true, p, d};
    }
  }
  return best;
}

std::string swapped_pairs(const std::string& text) {
  size_t colon = text.find(':');
  if (colon == std::string::npos) return "";
  auto swap = [](const std::string& pair) {
    size_t comma = pair.find(',');
    return comma == std::string::npos ? std::string() : pair.substr(comma + 1) + "," + pair.substr(0, comma);
  };
  std::string from = swap(text.substr(0, colon)), want = swap(text.substr(colon + 1));
  return from.empty() || want.empty() ? "" : from + ":" + want;
}

std::vector<Constraint> runway_constraints(const std::string& text, int number, double want_heading,
                                           int want_decimals, const std::vector<Survey>& surveys) {
  std::vector<Constraint> found;
  for (size_t f = 0; f < surveys.size(); ++f) {
    for (size_t i = 0; i < surveys[f].size(); ++i) {
      const PointEvent& e = surveys[f][i];
      if (e.kind != PointKind::kHeading || e.designation_before < 0 ||
          bcd_number(e.designation_before) != number)
        continue;
      Constraint c;
      c.runway = true;
      c.text = text;
      c.number = number;
      char listed[40];
      std::snprintf(listed, sizeof listed, "%.3f", e.heading_before);
      c.from_heading = std::strtod(listed, nullptr);
      c.want_heading = want_heading;
      c.decimals = std::max(3, want_decimals);
      c.at = {f, i};
      found.push_back(c);
    }
  }
  return found;
}

}  // namespace scnturn
