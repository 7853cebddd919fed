// What a fit keeps of the files it surveys. Each file is walked once at no
// angle, and of its events only what the constraints can name is kept: the
// runways, for each wanted point the stored position it snaps to, and the
// farthest reference; a library of any size is surveyed in the memory of
// those alone. The walks may run on several threads, each file's kept part
// joined to the run's in the files' order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "fit/constraints.h"
#include "state/observer.h"

namespace scnturn {

// The wanted points in a grid of cells kSnapDistance wide, each point
// entered in the nine cells around its own: a stored position finds every
// point that may snap to it in its own cell alone. A point beyond any
// position a file holds is entered in none.
struct WantedGrid {
  struct Entry {
    uint64_t cell;
    uint32_t point;
  };
  // The entries by bucket (a hash of the cell): bucket b's are those from
  // starts[b] to starts[b + 1], other cells' among them.
  std::vector<Entry> entries;
  std::vector<uint32_t> starts;
  std::vector<FitPosition> points;  // FS units, as given
};
WantedGrid grid_of(const std::vector<FitPosition>& points);

// What one file's walk keeps.
struct FileSurvey {
  std::vector<Snap> snaps;              // each point's snap in this file, for the points that have one
  std::vector<MetEvent> runways;        // each heading that holds a runway's number, in the order met
  double farthest = 0;                  // internal units: the farthest reference from the walk's center
  std::vector<FitPosition> references;  // internal units, where the walk keeps them
};

// One thread's room for the survey's walks, reused from file to file.
struct SurveyWalk {
  // For the run: the points wanted, and whether each reference is kept (a
  // center not yet known) or only the farthest from the center given.
  const WantedGrid* grid = nullptr;
  bool keep_references = false;
  // For the file being walked.
  size_t file = 0;
  double center_east = 0, center_north = 0;  // internal units
  FileSurvey* out = nullptr;
  uint32_t events = 0;  // met so far
  // Each object met, by type, and the one of the last event (its events
  // come one after another).
  std::map<uint16_t, std::set<uint32_t>> objects;
  uint16_t last_type = 0;
  uint32_t last_key = 0, last_count = 0;
  // By point: its snap in out->snaps, where `file` is the file's number + 1.
  struct Slot {
    size_t file = 0;
    uint32_t snap = 0;
  };
  std::vector<Slot> slots;
};

// Readies the room for a walk of file `file` about the center given
// (internal units), kept into `out` (emptied first).
void start_file(SurveyWalk& walk, size_t file, double center_east, double center_north, FileSurvey& out);
Observer observer_of(SurveyWalk& walk);

// Every file's kept part, joined in the files' order.
struct StoredSurvey {
  std::vector<Snap> snaps;  // by wanted point
  std::vector<MetEvent> runways;
  double farthest = 0;                  // internal units, over the walks' own centers
  std::vector<FitPosition> references;  // internal units, where kept
};
void start_survey(StoredSurvey& survey, size_t points);
void join_file(StoredSurvey& survey, FileSurvey& file);

// The farthest reference kept from a center (internal units).
double farthest_from(const StoredSurvey& survey, double center_east, double center_north);

// The survey of events already walked, file by file (tests, and the page's
// own files), as the run's walks keep it.
StoredSurvey survey_of(const std::vector<std::vector<PointEvent>>& files,
                       const std::vector<FitPosition>& points, bool keep_references = false);

// The stored position nearest each of some positions, however far: a walk
// each file, joined in the files' order.
struct NearestWalk {
  const std::vector<FitPosition>* at = nullptr;  // FS units
  std::vector<Nearest> best;                     // by position, this file's
};
void start_file(NearestWalk& walk);
Observer observer_of(NearestWalk& walk);
void join_nearest(std::vector<Nearest>& all, const std::vector<Nearest>& file);

// The events of a walk at some of its places (event numbers in ascending
// order, a number repeated as often as asked), one picked for each.
struct PickWalk {
  const uint32_t* wanted = nullptr;
  size_t count = 0, next = 0;
  uint32_t events = 0;
  std::vector<PointEvent> picked;
};
void start_file(PickWalk& walk, const uint32_t* wanted, size_t count);
Observer observer_of(PickWalk& walk);

// The stored runway met at `at`, one of the survey's (which must hold it).
const PointEvent& runway_at(const StoredSurvey& survey, Where at);

}  // namespace scnturn
