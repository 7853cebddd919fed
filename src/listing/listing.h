// The one writer behind every message and listing line.
//
// Listing lines start with a label 23 characters wide, right-aligned and ending
// in ": ", and most end with a hex dump of the record's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "listing/writer.h"
#include "state/run_context.h"

namespace scnturn {

// Hands everything written so far to the stream. The run does it before it
// ends; whoever reads the stream during a run calls it first.
void flush_output(RunContext& ctx);

// A write to the run's standard output failed with `error` (an errno value):
// nothing more is written there, and the failure is explained on the error
// stream unless a reader closed the pipe, which needs no explanation.
void output_failed(RunContext& ctx, int error);

// Standard error, the program's own channel: one line, "<program>: " and the
// text, after everything written to standard output so far. Control bytes of
// the text (names and arguments as typed) are written escaped, "\n", "\x1b", so
// that every warning is one line.
void explain(RunContext& ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Progress of long work on standard error, where that is a terminal: one
// line, "<program>: " and the text, written over by the next call and ended
// by end_progress or by the next warning; nothing elsewhere.
void progress(RunContext& ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
void end_progress(RunContext& ctx);

// Always printed: messages of the run.
void emit(RunContext& ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A refusal or failure: printed as emit prints it, or, where the context says
// so, on the error stream as one line after "<program>: ", without the blank
// lines around it.
void refuse(RunContext& ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Printed only while the diagnostic listing (/T) is on. The listing calls sit on
// every record's path, so each is tested where it stands: without /T a run does
// not even gather their arguments.
void print_trace_line(RunContext& ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
#define trace_line(ctx, ...) ((ctx).settings.trace ? ::scnturn::print_trace_line((ctx), __VA_ARGS__) : void())

// Hex dump of `count` image bytes from `offset` (both wrap modulo 65536), rows
// of 16, continuation rows indented to stand under the first; ends the line.
// Prints nothing unless the listing is on.
void print_bytes(RunContext& ctx, uint16_t offset, uint16_t count);
inline void trace_bytes(RunContext& ctx, uint16_t offset, uint16_t count) {
  if (ctx.settings.trace) print_bytes(ctx, offset, count);
}

// A record line: its label, then the dump of `count` bytes from `offset`.
inline constexpr size_t kLabelWidth = 23;
using Label = char[kLabelWidth + 1];  // a label's literal: its width is checked where it is written
void print_record(RunContext& ctx, const Label& label, uint16_t offset, uint16_t count);
inline void trace_record(RunContext& ctx, const Label& label, uint16_t offset, uint16_t count) {
  if (ctx.settings.trace) print_record(ctx, label, offset, count);
}

// A record code the walker does not know: its label and 64 bytes from it, as
// four dumps of 16, the later three from the left margin.
void print_unexpected(RunContext& ctx, uint16_t offset);
inline void trace_unexpected(RunContext& ctx, uint16_t offset) {
  if (ctx.settings.trace) print_unexpected(ctx, offset);
}

// A zero-ended text of the file shown in the listing, from `offset` to its zero
// byte; at most the whole image, should a damaged file leave no zero byte.
void print_file_text(RunContext& ctx, uint16_t offset);
// A byte of the file as listing text shows it. On a terminal, control bytes
// (below 0x20, 0x7F, 0x80 to 0x9F) are shown as '?', so a file cannot send the
// terminal escape sequences; elsewhere every byte goes out as it stands.
inline bool is_control_byte(uint8_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }
inline char file_char(const RunContext& ctx, uint8_t c) {
  return ctx.writer->terminal_safe && is_control_byte(c) ? '?' : static_cast<char>(c);
}

// A file name or an argument as standard output shows it. On a terminal a
// name's control characters (C0, DEL, and C1 whether a raw byte or encoded in
// UTF-8) are shown as '?' and valid UTF-8 letters stay themselves; elsewhere,
// and for a name that needs nothing, the text itself.
// The length of the valid UTF-8 sequence of at least two bytes at `p`, or 0;
// the text ends in a zero byte.
size_t utf8_length(const unsigned char* p);

// One character of a name: a valid UTF-8 sequence or a single byte, and
// whether it is a control character (C0, DEL, and C1 whether a raw byte or
// encoded in UTF-8). The unit at `p`, of the `left` bytes there (at least 1).
struct TextUnit {
  size_t length;
  bool control;
};
TextUnit next_unit(const unsigned char* p, size_t left);

struct ShownName {
  char text[4096];
};
const char* shown_name(const RunContext& ctx, const char* name, ShownName& room);
// The name as a terminal shows it, wherever the run's output goes.
const char* terminal_name(const char* name, ShownName& room);
// The shortest text that reads back as exactly `value` (at most 17
// significant digits), without an exponent for whole numbers below 10^17:
// "30", "0.1", "30.050590367447555".
std::string shortest_text(double value);

// The 9-character name of a colour; only the low 4 bits count.
const char* colour_name(unsigned value);

// The record statistics, printed with the listing.
void print_record_stats(RunContext& ctx);

}  // namespace scnturn
