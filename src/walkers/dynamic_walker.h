// The dynamic scenery walk: a table of moving objects, each with a path of
// location records.
#pragma once

#include <cstdint>

namespace scnturn {

struct RunContext;

// Walks `count` 48-byte table entries from `table`, while each entry lies below
// the bound word at file offset 10 (read again for every entry).
void scan_dynamic_table(RunContext& ctx, uint16_t table, uint16_t count);

// Walks one path from `path` up to the walk state's object_end, rotating every
// location record.
void walk_path_records(RunContext& ctx, uint16_t path);

}  // namespace scnturn
