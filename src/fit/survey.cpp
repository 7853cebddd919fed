/*
 * Gathers from walked events what a turn's fit needs of them, by three kinds of walk: the
 * survey's, the nearest position's and the picking of events by number. Each follows one path:
 * start_file readies a walk, the observer made from it is handed the file's events in turn, and
 * for the first two a join merges the file's result into the run's. A walk holds state for one
 * file at a time, so start_file has to come before that file's first event. The survey also needs
 * a grid built beforehand to find snaps, and start_survey before the first join.
 */
#include "fit/survey.h"

#include <algorithm>
#include <cmath>

#include "image/format.h"

namespace scnturn {

namespace {

FitPosition position_before(const PointEvent& e) {
  return {e.east_before / kInternalPerFs, e.north_before / kInternalPerFs};
}

// A position's grid cell: its column and row of cells kSnapDistance wide,
// each biased to stay positive for any position a file can hold.
int64_t grid_line(double fs) {
  // Floor rather than the cast's truncation keeps cells equally wide across zero: -0.5 cells goes
  // to -1, where truncation would put it in one cell with 0.5.
  return static_cast<int64_t>(std::floor(fs / kSnapDistance)) + (int64_t{1} << 30);
}
uint64_t cell_of(int64_t column, int64_t row) {
  return static_cast<uint64_t>(column) << 32 | static_cast<uint32_t>(row);
}
// The mask works as a remainder only because the bucket count is a power of two: with 8 buckets it
// is 7, with one it is 0 and everything shares bucket 0.
uint32_t bucket_of(uint64_t cell, size_t buckets) {
  return static_cast<uint32_t>((cell * 0x9E3779B97F4A7C15u) >> 32) & static_cast<uint32_t>(buckets - 1);
}

// Whether a stored position at squared distance `d` comes before the best
// snap so far: the least of (distance, is an area, file, event).
bool comes_before(double d, bool area, Where at, const Snap& best) {
  // At equal distance a position that is no area beats an area even when met later; file and event
  // settle the rest, so the winner does not depend on the order of comparing.
  if (d != best.distance_sq) return d < best.distance_sq;
  bool best_area = best.event.kind == PointKind::kArea;
  if (area != best_area) return !area;
  return at.file != best.at.file ? at.file < best.at.file : at.event < best.at.event;
}

// Which object of its type, counted from 1, the event belongs to: the
// objects of that type met by then in its file.
uint32_t object_number(SurveyWalk& w, const PointEvent& e, uint32_t index) {
  uint32_t key = static_cast<uint32_t>(e.object_start) << 16 | e.object_end;
  // Event 0 must look its object up afresh: start_file clears the sets but leaves the last key,
  // which could match this file's first object and return the previous file's count.
  if (index == 0 || e.object_type != w.last_type || key != w.last_key) {
    std::set<uint32_t>& objects = w.objects[e.object_type];
    objects.insert(key);
    w.last_type = e.object_type;
    w.last_key = key;
    w.last_count = static_cast<uint32_t>(objects.size());
  }
  return w.last_count;
}

// The position offered to every wanted point entered in its cell.
void offer(SurveyWalk& w, const PointEvent& e, uint32_t index, uint32_t number) {
  const WantedGrid& g = *w.grid;
  const FitPosition at = position_before(e);
  const uint64_t cell = cell_of(grid_line(at.east), grid_line(at.north));
  const uint32_t b = bucket_of(cell, g.starts.size() - 1);
  const bool area = e.kind == PointKind::kArea;
  const Where where{w.file, index};
  for (uint32_t k = g.starts[b]; k < g.starts[b + 1]; ++k) {
    const WantedGrid::Entry& entry = g.entries[k];
    // A bucket can mix cells that hash alike, so the full cell number is compared before any
    // distance is taken.
    if (entry.cell != cell) continue;
    const FitPosition& p = g.points[entry.point];
    double de = at.east - p.east, dn = at.north - p.north;
    double d = de * de + dn * dn;
    SurveyWalk::Slot& slot = w.slots[entry.point];
    // A slot from an earlier file, or a fresh one at 0, fails this test, so slots need no clearing
    // between files. It follows that one walk must not be given the same file number twice in a
    // run.
    if (slot.file != w.file + 1) {
      // The limit is tested only for a point's first snap: whatever replaces that is no farther
      // away.
      if (d > kSnapDistance * kSnapDistance) continue;
      slot = {w.file + 1, static_cast<uint32_t>(w.out->snaps.size())};
      w.out->snaps.emplace_back();
    } else if (!comes_before(d, area, where, w.out->snaps[slot.snap])) {
      continue;
    }
    w.out->snaps[slot.snap] = {true, entry.point, d, where, e, number};
  }
}

void keep(void* user, const PointEvent& e) {
  SurveyWalk& w = *static_cast<SurveyWalk*>(user);
  // Counted before any filter, so an event's number is its place among all the file's events, just
  // as the picking walk counts them.
  const uint32_t index = w.events++;
  // Appended in ascending event order, which runway_at's binary search relies on.
  if (e.kind == PointKind::kHeading && e.designation_before >= 0)
    w.out->runways.push_back({{w.file, index}, e});
  if (e.kind == PointKind::kReference && e.skip == Skip::kNone) {
    if (w.keep_references) {
      w.out->references.push_back({e.east_before, e.north_before});
    } else {
      w.out->farthest = std::max(w.out->farthest,
                                 std::hypot(e.east_before - w.center_east, e.north_before - w.center_north));
    }
  }
  if (w.grid == nullptr || w.grid->entries.empty()) return;
  // Called for events that are no position too, so that objects without one still count towards
  // the numbers of those after them.
  const uint32_t number = object_number(w, e, index);
  if (is_position(e.kind)) offer(w, e, index, number);
}

void nearest(void* user, const PointEvent& e) {
  if (!is_position(e.kind)) return;
  NearestWalk& w = *static_cast<NearestWalk*>(user);
  const FitPosition p = position_before(e);
  for (size_t i = 0; i < w.best.size(); ++i) {
    const FitPosition& at = (*w.at)[i];
    double d = std::hypot(p.east - at.east, p.north - at.north);
    // The strict comparison keeps the first met of equally near positions.
    if (!w.best[i].found || d < w.best[i].distance) w.best[i] = {true, p, d};
  }
}

void pick(void* user, const PointEvent& e) {
  PickWalk& w = *static_cast<PickWalk*>(user);
  const uint32_t index = w.events++;
  // Numbers 1, 1, 3, 9 over five events: event 1 fills places 0 and 1, event 3 fills place 2, and
  // place 3 keeps its default. A number out of ascending order would stop the cursor for the rest
  // of the file.
  for (; w.next < w.count && w.wanted[w.next] == index; ++w.next) w.picked[w.next] = e;
}

}  // namespace

WantedGrid grid_of(const std::vector<FitPosition>& points) {
  WantedGrid g;
  g.points = points;
  std::vector<WantedGrid::Entry> entered;
  for (size_t i = 0; i < points.size(); ++i) {
    const FitPosition& p = points[i];
    // Negated so that a NaN coordinate is passed over as well. The point keeps its index, and its
    // snap is simply never found.
    if (!(std::fabs(p.east) < 1e9 && std::fabs(p.north) < 1e9)) continue;
    const int64_t column = grid_line(p.east), row = grid_line(p.north);
    // A position within kSnapDistance of the point is at most one column and one row away, so
    // these nine cells cover every possible snap.
    for (int64_t dc = -1; dc <= 1; ++dc)
      for (int64_t dr = -1; dr <= 1; ++dr)
        entered.push_back({cell_of(column + dc, row + dr), static_cast<uint32_t>(i)});
  }
  // Counted into buckets, a power of two of them, then laid out bucket by bucket.
  size_t buckets = 1;
  while (buckets < entered.size()) buckets *= 2;
  g.starts.assign(buckets + 1, 0);
  // Counts go one place up so that the running sum turns them into starts: buckets holding 2, 0, 1
  // and 3 entries give 0, 2, 2, 3, 6.
  for (const WantedGrid::Entry& e : entered) ++g.starts[bucket_of(e.cell, buckets) + 1];
  for (size_t b = 0; b < buckets; ++b) g.starts[b + 1] += g.starts[b];
  // A copy of the starts serves as write cursors, leaving the starts themselves intact.
  std::vector<uint32_t> next(g.starts.begin(), g.starts.end() - 1);
  g.entries.resize(entered.size());
  for (const WantedGrid::Entry& e : entered) g.entries[next[bucket_of(e.cell, buckets)]++] = e;
  return g;
}

void start_file(SurveyWalk& walk, size_t file, double center_east, double center_north, FileSurvey& out) {
  if (walk.grid != nullptr && walk.slots.size() != walk.grid->points.size())
    walk.slots.assign(walk.grid->points.size(), {});
  walk.file = file;
  walk.center_east = center_east;
  walk.center_north = center_north;
  out = {};
  walk.out = &out;
  walk.events = 0;
  walk.objects.clear();
}

// The observer holds a bare pointer, so the walk must stay in place until its events are done.
Observer observer_of(SurveyWalk& walk) { return {keep, &walk}; }

void start_survey(StoredSurvey& survey, size_t points) {
  survey = {};
  survey.snaps.assign(points, {});
}

void join_file(StoredSurvey& survey, FileSurvey& file) {
  for (const Snap& snap : file.snaps) {
    Snap& best = survey.snaps[snap.point];
    // The order of joining does not change which snap wins, but the runways appended below stay
    // sorted only if files are joined in ascending order.
    if (!best.found || comes_before(snap.distance_sq, snap.event.kind == PointKind::kArea, snap.at, best))
      best = snap;
  }
  survey.runways.insert(survey.runways.end(), file.runways.begin(), file.runways.end());
  survey.farthest = std::max(survey.farthest, file.farthest);
  survey.references.insert(survey.references.end(), file.references.begin(), file.references.end());
}

// Walks that keep references leave the stored farthest at 0, so the given center alone decides;
// for the others the stored distance stands, whatever center is given.
double farthest_from(const StoredSurvey& survey, double center_east, double center_north) {
  double farthest = survey.farthest;
  for (const FitPosition& p : survey.references)
    farthest = std::max(farthest, std::hypot(p.east - center_east, p.north - center_north));
  return farthest;
}

StoredSurvey survey_of(const std::vector<std::vector<PointEvent>>& files,
                       const std::vector<FitPosition>& points, bool keep_references) {
  WantedGrid grid = grid_of(points);
  SurveyWalk walk;
  walk.grid = &grid;
  walk.keep_references = keep_references;
  StoredSurvey survey;
  start_survey(survey, points.size());
  FileSurvey kept;
  for (size_t f = 0; f < files.size(); ++f) {
    // The center is the origin, so without kept references the farthest distance is measured from
    // (0, 0).
    start_file(walk, f, 0, 0, kept);
    for (const PointEvent& e : files[f]) keep(&walk, e);
    join_file(survey, kept);
  }
  return survey;
}

void start_file(NearestWalk& walk) { walk.best.assign(walk.at->size(), {}); }

Observer observer_of(NearestWalk& walk) { return {nearest, &walk}; }

void join_nearest(std::vector<Nearest>& all, const std::vector<Nearest>& file) {
  // An earlier file keeps a tie, as an earlier event does within a file.
  for (size_t i = 0; i < all.size() && i < file.size(); ++i)
    if (file[i].found && (!all[i].found || file[i].distance < all[i].distance)) all[i] = file[i];
}

void start_file(PickWalk& walk, const uint32_t* wanted, size_t count) {
  // The numbers are not copied: the caller's array must outlive the walk.
  walk.wanted = wanted;
  walk.count = count;
  walk.next = 0;
  walk.events = 0;
  walk.picked.assign(count, {});
}

Observer observer_of(PickWalk& walk) { return {pick, &walk}; }

const PointEvent& runway_at(const StoredSurvey& survey, Where at) {
  auto it =
      std::lower_bound(survey.runways.begin(), survey.runways.end(), at, [](const MetEvent& m, Where w) {
        return m.at.file != w.file ? m.at.file < w.file : m.at.event < w.event;
      });
  // The reference points into the survey's own list, so joining another file may invalidate it.
  return it->event;
}

}  // namespace scnturn
