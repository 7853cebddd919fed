// printf's rendering of the few conversions the listing uses, without printf:
// a full-size file's listing holds a hundred thousand numbers.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace scnturn {

// Writes v as printf's "%.<decimals>f" does (any decimals; 0 to 6 without
// printf), byte for byte:
// the exact binary value rounded half to even. Returns the length written;
// `out` needs room for 330 characters (renderings longer than 32 go through
// printf).
size_t format_fixed(char* out, double v, int decimals);

// Renders into `out` what vfprintf(format, args) would write and returns its
// length, for formats whose conversions are all among %%, %s, %c, %d, %u,
// %-Nu, %0NX and %.Nf (N one digit) and whose line is at most kFastLineText
// characters; otherwise returns kNotRendered, having used `args`. `out` needs
// kFastLineRoom characters.
inline constexpr size_t kFastLineText = 1024;
inline constexpr size_t kFastLineRoom = kFastLineText + 400;
inline constexpr size_t kNotRendered = static_cast<size_t>(-1);
size_t print_fast(char* out, const char* format, va_list args);

}  // namespace scnturn
