// printf's rendering of the few conversions the listing uses, without printf:
// a full-size file's listing holds a hundred thousand numbers.
#pragma once

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "listing/format_cache.h"

namespace scnturn {

// Exactly N decimal digits of n < 10^N (1 <= N <= 6), most significant first,
// without a division: n is scaled once to a 32-bit binary fraction below its
// leading digits, and each step multiplies the fraction left by 100. The scale
// is rounded up; its excess stays below the last digit for every n.
template <int N>
void put_exact_digits(char* out, uint32_t n);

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
inline constexpr size_t kFastLineRoom = kFastLineText + 600;
inline constexpr size_t kNotRendered = static_cast<size_t>(-1);
size_t print_fast(char* out, const char* format, va_list args);

bool compile_format(const char* format, CompiledFormat& f);
size_t render_format(const CompiledFormat& f, char* out, va_list args);

size_t print_fast(FormatCache& cache, char* out, const char* format, va_list args);

}  // namespace scnturn
