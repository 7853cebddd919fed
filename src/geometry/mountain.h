// Mountain terrain: numbered vertices and triangles whose stored normal must be
// recomputed once their vertices have turned.
#pragma once

#include <cstdint>

namespace scnturn {

struct RunContext;

// Enters the vertex of a point record, from its delta words as already
// rotated: East at first_word, North distance bytes on, altitude at +2.
void store_mountain_point(RunContext& ctx, uint16_t point_number, uint16_t first_word, uint16_t distance);

// Triangle record (0x5A): normal words at +1, +3, +5 (East, altitude, North),
// vertex numbers at +7, +8, +9. Rewrites the normal from the stored vertices.
void rotate_mountain_triangle(RunContext& ctx, uint16_t record);

// Halves East, altitude and North of a normal together until none that is
// finite lies beyond 16383 either way, as one step by the power of two where
// every halving would be exact.
void halve_to_fit(double& east, double& altitude, double& north);

}  // namespace scnturn
