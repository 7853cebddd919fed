// The static scenery walk: nine sections of objects, each object a sequence of
// byte-coded records.
#pragma once

#include <cstdint>

namespace scnturn {

struct RunContext;

// Walks the section of object type `type` (8, 10, ..., 24) starting at `start`,
// unless the type is excluded. Ends at the end code 0x79, at the loaded length,
// after an object of size 0, or after an object whose size would carry the walk
// past the top of the image.
void scan_section(RunContext& ctx, uint16_t type, uint16_t start);

// Sets up the object-level walk state for one object and walks its records.
void scan_object(RunContext& ctx, uint16_t type, uint16_t offset, int index);

// Walks the records of one object from its first byte, rotating what they hold.
void walk_records(RunContext& ctx, uint16_t start);

// Listing name of an object type; "?" for a value that is no type code.
const char* type_name(uint16_t type);

}  // namespace scnturn
