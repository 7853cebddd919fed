// An SVG map of a rotation: every point the geometry operations reported, before
// and after, North up and East to the right, in FS units.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "records/observer.h"

namespace scnturn {

struct MapData {
  std::vector<PointEvent> events;            // in the order the walk reported them
  std::string title;                         // what was rotated, and by how much
  double center_north = 0, center_east = 0;  // internal units
  bool center_known = false;
  bool radius_limited = false;
  double radius = 0;  // internal units
};

// The observer that collects events into a MapData; `mark` is applied to
// every event's skip when not kNone (for a survey of excluded objects).
struct MapCollector {
  MapData* data;
  Skip mark = Skip::kNone;
};
Observer collector_observer(MapCollector& collector);

// Writes the whole SVG document.
void write_svg_map(FILE* out, const MapData& data);

}  // namespace scnturn
