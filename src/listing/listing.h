// The one writer behind every message and listing line.
//
// Listing lines start with a label 23 characters wide, right-aligned and ending
// in ": ", and most end with a hex dump of the record's bytes.
#pragma once

#include <cstdint>

namespace scnturn {

struct RunContext;

// Hands everything written so far to the stream. The run does it before it
// ends; whoever reads the stream during a run calls it first.
void flush_output(RunContext& ctx);

// Always printed: messages of the run.
void emit(RunContext& ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Printed only while the diagnostic listing (/T) is on.
void trace_line(RunContext& ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Hex dump of `count` image bytes from `offset` (both wrap modulo 65536), rows
// of 16, continuation rows indented to stand under the first; ends the line.
// Prints nothing unless the listing is on.
void trace_bytes(RunContext& ctx, uint16_t offset, uint16_t count);

// A record line: its label, then the dump of `count` bytes from `offset`.
void trace_record(RunContext& ctx, const char* label, uint16_t offset, uint16_t count);

// A record code the walker does not know: its label and 64 bytes from it, as
// four dumps of 16, the later three from the left margin.
void trace_unexpected(RunContext& ctx, uint16_t offset);

// The 9-character name of a colour; only the low 4 bits count.
const char* colour_name(unsigned value);

}  // namespace scnturn
