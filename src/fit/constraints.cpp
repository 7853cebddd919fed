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

// Which object of its type, counted from 1, each event belongs to: the
// objects of that type met by then.
std::vector<uint32_t> object_numbers(const Survey& events) {
  std::vector<uint32_t> numbers;
  numbers.reserve(events.size());
  std::map<uint16_t, std::set<uint32_t>> seen;  // by object type
  // An object's events come one after another: its set is looked in once.
  uint16_t last_type = 0;
  uint32_t last_key = 0, last_count = 0;
  bool any = false;
  for (const PointEvent& e : events) {
    uint32_t key = static_cast<uint32_t>(e.object_start) << 16 | e.object_end;
    if (!any || e.object_type != last_type || key != last_key) {
      std::set<uint32_t>& objects = seen[e.object_type];
      objects.insert(key);
      last_type = e.object_type;
      last_key = key;
      last_count = static_cast<uint32_t>(objects.size());
      any = true;
    }
    numbers.push_back(last_count);
  }
  return numbers;
}

FitPosition position_before(const PointEvent& e) {
  return {e.east_before / kInternalPerFs, e.north_before / kInternalPerFs};
}

}  // namespace

bool is_position(PointKind kind) {
  return kind != PointKind::kHeading && kind != PointKind::kText && kind != PointKind::kObjectStart;
}

int bcd_number(int designation) { return (designation >> 4) * 10 + (designation & 15); }

namespace {

// A position's grid cell: its column and row of cells kSnapDistance wide,
// each biased to stay positive for any position a file can hold.
int64_t grid_line(double fs) {
  return static_cast<int64_t>(std::floor(fs / kSnapDistance)) + (int64_t{1} << 30);
}
uint64_t cell_of(int64_t column, int64_t row) {
  return static_cast<uint64_t>(column) << 32 | static_cast<uint32_t>(row);
}

}  // namespace

uint32_t bucket_of(uint64_t cell, size_t buckets) {
  return static_cast<uint32_t>((cell * 0x9E3779B97F4A7C15u) >> 32) & static_cast<uint32_t>(buckets - 1);
}

StoredIndex index_stored(const std::vector<Survey>& surveys) {
  StoredIndex index;
  std::vector<StoredIndex::Entry> met;  // in the order met
  for (size_t f = 0; f < surveys.size(); ++f) {
    index.object_numbers.push_back(object_numbers(surveys[f]));
    for (size_t i = 0; i < surveys[f].size(); ++i) {
      const PointEvent& e = surveys[f][i];
      if (!is_position(e.kind)) continue;
      FitPosition at = position_before(e);
      met.push_back({cell_of(grid_line(at.east), grid_line(at.north)), static_cast<uint32_t>(f),
                     static_cast<uint32_t>(i)});
    }
  }
  // Counted into buckets, a power of two of them, then laid out bucket by bucket.
  size_t buckets = 1;
  while (buckets < met.size()) buckets *= 2;
  index.starts.assign(buckets + 1, 0);
  for (const StoredIndex::Entry& e : met) ++index.starts[bucket_of(e.cell, buckets) + 1];
  for (size_t b = 0; b < buckets; ++b) index.starts[b + 1] += index.starts[b];
  std::vector<uint32_t> next(index.starts.begin(), index.starts.end() - 1);
  index.entries.resize(met.size());
  for (const StoredIndex::Entry& e : met) index.entries[next[bucket_of(e.cell, buckets)]++] = e;
  return index;
}

Constraint point_constraint(const std::string& text, FitPosition from, FitPosition want,
                            const std::vector<Survey>& surveys, const StoredIndex& index) {
  Constraint c;
  c.text = text;
  c.from = from;
  c.want = want;
  // Whatever lies within kSnapDistance lies in the nine cells around the
  // point. A scan of every position in the order met keeps the nearest, at
  // one distance the first met unless a finer record follows an area record:
  // the least of (distance, is an area, file, event).
  if (!(std::fabs(from.east) < 1e9 && std::fabs(from.north) < 1e9)) return c;
  const int64_t column = grid_line(from.east), row = grid_line(from.north);
  double best = kSnapDistance * kSnapDistance;
  bool best_area = false;
  for (int64_t dc = -1; dc <= 1; ++dc) {
    for (int64_t dr = -1; dr <= 1; ++dr) {
      if (index.entries.empty()) continue;
      const uint64_t cell = cell_of(column + dc, row + dr);
      const uint32_t b = bucket_of(cell, index.starts.size() - 1);
      for (uint32_t k = index.starts[b]; k < index.starts[b + 1]; ++k) {
        const StoredIndex::Entry& entry = index.entries[k];
        if (entry.cell != cell) continue;
        const Where w{entry.file, entry.event};
        const PointEvent& e = surveys[w.file][w.event];
        FitPosition at = position_before(e);
        double de = at.east - from.east, dn = at.north - from.north;
        double d = de * de + dn * dn;
        bool area = e.kind == PointKind::kArea;
        if (d > best) continue;
        if (c.snapped && d == best) {
          if (area != best_area ? area : w.file != c.at.file ? w.file > c.at.file : w.event > c.at.event)
            continue;
        }
        best = d;
        best_area = area;
        c.snapped = true;
        c.at = w;
      }
    }
  }
  if (!c.snapped) return c;
  const PointEvent& e = surveys[c.at.file][c.at.event];
  c.from = position_before(e);
  char said[200];
  std::snprintf(said, sizeof said, "%s %zu, record 0x%02X of the object at 0x%04X of ",
                type_name(e.object_type).c_str(), size_t{index.object_numbers[c.at.file][c.at.event]},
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
                                           int want_decimals, const std::vector<Survey>& surveys) {
  std::vector<Constraint> found;
  for (size_t f = 0; f < surveys.size(); ++f) {
    for (size_t i = 0; i < surveys[f].size(); ++i) {
      const PointEvent& e = surveys[f][i];
      if (e.kind != PointKind::kHeading || e.designation_before < 0) continue;
      const RunwayEnd end = runway_end_named(number, bcd_number(e.designation_before));
      if (end == RunwayEnd::kNeither) continue;
      Constraint c;
      c.runway = true;
      c.text = text;
      c.number = bcd_number(e.designation_before);
      c.number_given = number;
      c.other_end = end == RunwayEnd::kOther;
      char listed[40];
      std::snprintf(listed, sizeof listed, "%.3f", e.heading_before);
      c.from_heading = std::strtod(listed, nullptr);
      c.want_heading = want_heading;
      if (c.other_end) {  // in [0, 360), as a chart gives it
        c.want_heading = std::fmod(want_heading - 180, 360.0);
        if (c.want_heading < 0) c.want_heading += 360;
      }
      c.decimals = std::max(3, want_decimals);
      c.at = {f, i};
      found.push_back(c);
    }
  }
  return found;
}

}  // namespace scnturn
