// The one writer behind every message and listing line: where standard output
// and standard error go, and how. A run's context points at it; the programs
// give it their streams, tests a sink of their own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "listing/format_cache.h"

namespace scnturn {

// Where text goes: `write` takes `length` bytes and returns 0, or the errno
// value of a failure. The shape of Observer.
struct Sink {
  int (*write)(void* user, const char* data, size_t length) = nullptr;
  void* user = nullptr;
};

// A stdio stream as a sink: one fwrite a call.
Sink stream_sink(std::FILE* stream);

// Listing text not yet handed to the sink: the listing of a full-size file is
// a megabyte of short pieces, too many to hand over one by one.
struct OutputBuffer {
  std::array<char, 1 << 16> text;
  size_t length = 0;
};

struct Writer {
  Sink out;                      // standard output: every message and listing line, through
  OutputBuffer pending;          // this buffer in front of it (see flush_output)
  bool out_failed = false;       // a write to `out` failed: nothing more is written there
  Sink err;                      // standard error: the program's own explanations and warnings
  bool err_is_terminal = false;  // `err` is a terminal: progress is shown there
  // `err` is the terminal `out` shows on: a line of `out` left open (the
  // "Can't open" message ends with no line end) is ended before a line of `err`.
  bool err_shares_terminal = false;
  bool out_line_open = false;  // the last byte handed to `out` was no line end
  bool progress_open = false;  // a progress line is on `err`, not yet ended
  std::vector<std::string>* kept =
      nullptr;                      // where set, each explanation's text is kept too (scnfit's report)
  const char* program = "scnturn";  // begins each line on `err`
  bool terminal_safe = false;       // `out` is a terminal: file bytes shown as text are made harmless
  bool discard_output = false;      // what would go to `out` is dropped (scnplot's passes: `out` is the map)
  bool messages_to_err = false;     // refusals and failures go to `err`, "<program>: " first (scnplot)
  bool usage_to_err = false;        // the usage text of a command line too short goes to `err` (scnplot)
  bool plain_listing = false;       // render through vsnprintf alone: the reference for the fast path
  FormatCache formats;              // the formats written so far, taken apart
};

}  // namespace scnturn
