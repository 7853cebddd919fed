// An SVG map of a rotation: every object the walk met, drawn by type before
// (faint) and after, North up and East to the right, with a check of every
// turned point against the turn the program applies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "state/observer.h"

namespace scnturn {

// What part of the plane the map shows.
struct Frame {
  enum class Kind {
    kFit,    // every position before and after, the center and the /R circle
    kTurn,   // the square about the center that holds every point at any angle: the same for every angle
    kGiven,  // south, west, north, east, FS units
  } kind = Kind::kFit;
  double south = 0, west = 0, north = 0, east = 0;
};

// The most events a map keeps: past it, the walk goes on unobserved.
inline constexpr size_t kMapEventLimit = 100000;

// What an author wants of the turn, drawn over the map: a position where a
// point should land, or the heading a runway should have, each with where
// the turn left it. Internal units and degrees.
struct WantedMark {
  double east = 0, north = 0;            // where it landed
  double want_east = 0, want_north = 0;  // a point's wanted position
  bool heading = false;                  // a runway: its wanted heading instead
  double want_heading = 0;
};

struct MapData {
  std::vector<PointEvent>
      events;                   // in the order the walk met them; later walks of a path only move its points
  std::string title;            // what was rotated, and by how much
  double degrees = 0;           // the angle as read
  double sin_a = 0, cos_a = 0;  // the turn applied
  double center_north = 0, center_east = 0;  // internal units
  bool center_known = false;
  bool radius_limited = false;
  double radius = 0;          // internal units
  size_t repeated_walks = 0;  // walks of an object or path met before, not drawn again
  bool truncated = false;     // the collector stopped at its limit
  Frame frame;
  int arcs = -1;  // displacement arcs: 1 on, 0 off, -1 on up to a quarter turn
  std::vector<WantedMark> wanted;
};

// Collects what the walk reports into a MapData: a path or object walked again
// (dynamic table entries sharing one path, sections sharing objects) is kept
// once, its points moved to where the last walk left them. At most
// kMapEventLimit events are kept.
struct MapCollector {
  MapData* data;
  // Where the walk finds this observer: cleared at the limit, so that the walk
  // goes on quietly.
  Observer** slot = nullptr;

  struct Walk {
    size_t first, count;  // its events in data->events
  };
  std::unordered_map<uint32_t, Walk> walked;  // by start and end
  Walk* walk = nullptr;                       // the one being collected (nodes stay where they are)
  bool repeating = false;
  size_t repeat_at = 0, repeat_end = 0;
};
Observer collector_observer(MapCollector& collector);

// The objects a pass left whole, reported by a walk of the file as loaded (at
// no angle, nothing excluded): kept where they belong to an excluded type or
// to an object skipped outside the radius, in place.
struct SurveyCollector {
  MapData* data;
  bool excluded[32] = {};         // by static type
  std::vector<uint32_t> outside;  // objects skipped outside the radius, by start and end, in order
  Observer** slot = nullptr;      // as MapCollector's
};
Observer survey_observer(SurveyCollector& survey);

// The objects the collector saw skipped outside the radius, in order, for the
// survey.
std::vector<uint32_t> objects_outside_radius(const MapData& data);

// Writes the whole SVG document.
void write_svg_map(FILE* out, const MapData& data);
// The same map as text.
std::string svg_map_text(const MapData& data);

}  // namespace scnturn
