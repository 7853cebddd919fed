// The sample scene: a small airfield with its beacons, buildings, a hill, a
// timing gate and traffic, described with the scenery builder.
#pragma once

#include "builder/scenery_builder.h"

namespace sample {

inline constexpr double kFieldEast = 21000.0;  // boundary center, FS units
inline constexpr double kFieldNorth = 15000.0;

build::Bytes airport_static();   // AIRPORT.SC1
build::Bytes airport_dynamic();  // AIRPORT.DY1

}  // namespace sample
