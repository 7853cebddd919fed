// Rotation of positions about the center of rotation: points, area records,
// reference points and the delta points that hang off them.
#pragma once

#include <cstdint>

#include "state/observer.h"

namespace scnturn {

struct RunContext;

// Turns (north, east), internal units, about the center; lists the offsets
// before and after.
void rotate_point(RunContext& ctx, double& north, double& east);

// True when the point lies strictly outside the /R circle.
bool outside_radius(const RunContext& ctx, double north, double east);

// Area record (coarse North at +3, East at +5). Returns false, writing
// nothing, when /R is on and the area lies outside the radius: the walker then
// leaves the rest of the object alone.
bool rotate_area_record(RunContext& ctx, uint16_t record);

// A 32-bit (East, North) position that becomes the reference point for the
// delta points after it; resets the delta ranges. The listing dumps 15 bytes
// from `record` whatever the record's length.
void rotate_center_record(RunContext& ctx, uint16_t east_offset, uint16_t north_offset, uint16_t record);

// A delta point: East word at `first_word`, North word `distance` bytes on.
// Decoded against the reference as read, encoded against the reference as
// written. In GATE objects only pairs whose `record` byte is 0x15 turn.
void rotate_delta_pair(RunContext& ctx, uint16_t first_word, uint16_t distance, uint16_t record);

// Whether a record code is a plain delta point (0x40, 0x41, 0xC0: the code
// and the East and North words, 5 bytes).
inline bool is_plain_delta(uint8_t code) { return code == 0x40 || code == 0x41 || code == 0xC0; }

// Whether a run of plain delta points may take turn_delta_run: no listing, no
// observer, and no timing gate, whose SEE points stay.
bool delta_runs_allowed(const RunContext& ctx);

// The plain delta point at `offset` and those that follow it one after the
// other while they start below `end` (which lies at most 65,500 bytes in, so
// no field wraps), turned as rotate_delta_pair turns them, in one loop that
// keeps the center and the references at hand; each after the first is
// counted in the statistics (the walker has counted the first). Returns the
// bytes taken.
uint16_t turn_delta_run(RunContext& ctx, uint32_t offset, uint32_t end);

struct PointEvent;
// Hands an event to the run's observer (which must be set), with the object it
// belongs to.
void report_point(RunContext& ctx, PointEvent event);
// A text of the file (up to `room` bytes from `offset`, to its first zero), at
// the last reference point, to the observer.
void report_text(RunContext& ctx, PointKind kind, uint16_t offset, unsigned room);

}  // namespace scnturn
