// Random well-formed static files of the records that carry positions,
// headings and normals, for the property tests and for comparing builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "builder/scenery_builder.h"

namespace build {

inline constexpr double kRandomSceneCenterFs = 16384.0;  // the header's center, both ways

enum class FieldKind { kLong, kCoarse, kDelta, kHeading, kIlsHeading, kRecomputed };
struct ChangedField {
  size_t offset;
  size_t width;
  FieldKind kind;
};

struct RandomScene {
  Bytes file;
  std::vector<ChangedField> fields;   // every byte a record operation may rewrite
  std::map<uint8_t, uint32_t> codes;  // records the walker will count
};

// A random file of the kinds of records that carry positions, headings and
// normals, with markers between them; positions within 100 FS units of the
// center so that no delta word overflows when turned.
RandomScene random_scene(uint32_t seed);

}  // namespace build
