// An optional observer of the geometry operations: each point they handle, with
// its place before and after, for tools that show a rotation (scnplot). The
// walk and its output are the same with or without one; without one, the
// operations only test a pointer.
#pragma once

#include <cstdint>

namespace scnturn {

enum class PointKind : uint8_t {
  kArea,             // an object's area record (coarse position)
  kReference,        // a 32-bit position: beacon, runway, center record
  kDelta,            // a delta point off the reference point
  kMountainVertex,   // a mountain point record's delta point
  kDynamicLocation,  // a location of a moving object's path
  kHeading,          // not a point: the heading turned at the last reference (runways, moving objects)
  kText,             // not a point: a SEE text, at the last reference point
  kObjectStart,  // not a point: an object or a moving object's path begins (with its name, in a dynamic file)
};

enum class Skip : uint8_t {
  kNone,
  kRadius,    // an area outside the /R radius: the object is left in place
  kGate,      // a SEE delta point of a timing gate, left in place
  kExcluded,  // an object type excluded by /X, left in place
};

struct PointEvent {
  PointKind kind;
  Skip skip = Skip::kNone;
  uint8_t code = 0;                          // the record's code byte
  uint16_t object_type = 0;                  // static object type, 0 in a dynamic file
  uint16_t object_end = 0;                   // with object_start, tells objects and paths apart
  double east_before = 0, north_before = 0;  // internal units
  double east_after = 0, north_after = 0;
  double heading_before = 0, heading_after = 0;  // degrees, for kHeading
  int designation = -1;                          // a runway's new number (BCD byte), for kHeading
  int designation_before = -1;                   // the number the file held
  char text[33] = {};                            // kText and kObjectStart: the text or name, as held
  uint16_t object_start = 0;                     // where the object or path begins
};

struct Observer {
  void (*point)(void* user, const PointEvent& event);
  void* user;
};

}  // namespace scnturn
