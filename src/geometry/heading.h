// Headings turn with the scenery: static heading records, runways with their
// designation, ILS headings and dynamic location records.
#pragma once

#include <cstdint>

namespace scnturn {

struct RunContext;

// The angle brought into [0, 360), in one step for any finite angle. A zero
// comes out as +0.0 unless the angle itself is -0.0.
double normalize_degrees(double angle);

// Heading record (0x15, 0x16): heading word at +5. Dumps 16 bytes.
void rotate_heading_field(RunContext& ctx, uint16_t record);

// Runway (0x50, 0xD0): position at +1/+9, heading word at +29, and the BCD
// designation at +21 recomputed from the new heading.
void rotate_runway_record(RunContext& ctx, uint16_t record);

// ILS (0x4F): heading word at +11, 1080 to the turn. The caller has already
// rotated its position.
void rotate_ils_heading(RunContext& ctx, uint16_t record);

// Dynamic location (path codes 0x00, 0xFF): position at +1/+9, heading at +17.
void rotate_dynamic_heading(RunContext& ctx, uint16_t record);

}  // namespace scnturn
