// The listing's formats, each taken apart once, held by the writer
// (listing/writer.h). The fast formatter (listing/fast_format.h) fills and reads it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace scnturn {

// A format taken apart: literal runs, each followed by one conversion (or, for
// the last, by the end). %% is part of a run.
struct FormatPiece {
  uint16_t text;    // where the run starts in CompiledFormat::text
  uint16_t length;  // of the run
  char conversion;  // s c d u, '-' for %-Nu, '0' for %0NX, '.' for %.Nf, 0 at the end
  uint8_t width;    // N of %-Nu, %0NX and %.Nf
};
inline constexpr size_t kFormatPieces = 12;
inline constexpr size_t kFormatTextRoom = 240;
inline constexpr size_t kFormatBlock = 16;  // runs are copied in blocks of this size
struct CompiledFormat {
  const char* format = nullptr;  // taken apart from this string
  bool renderable = false;       // within the conversions and sizes above
  uint8_t count = 0;
  FormatPiece piece[kFormatPieces];
  char text[kFormatTextRoom + kFormatBlock];
};

// The run's formats taken apart, by address: every format the listing uses is a
// string literal, so print_fast takes each apart once.
inline constexpr unsigned kFormatCacheBits = 6;
struct FormatCache {
  std::array<CompiledFormat, size_t{1} << kFormatCacheBits> slot;
};

}  // namespace scnturn
