#include "listing/fast_format.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace scnturn {

namespace {

constexpr uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Digits of v, most significant first, into out; returns the count.
size_t put_unsigned(char* out, uint64_t v) {
  char digits[24];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

}  // namespace

template <int N>
void put_exact_digits(char* out, uint32_t n) {
  static_assert(N >= 1 && N <= 6);
  if constexpr (N == 1) {
    out[0] = static_cast<char>('0' + n);
  } else if constexpr (N == 2) {
    std::memcpy(out, kPairs + size_t{2} * n, 2);
  } else {
    constexpr int kLead = N % 2 == 0 ? 2 : 1;
    constexpr uint64_t kScale = ((uint64_t{1} << 32) + kPow10[N - kLead] - 1) / kPow10[N - kLead];
    uint64_t y = n * kScale;
    if constexpr (kLead == 1) {
      out[0] = static_cast<char>('0' + (y >> 32));
    } else {
      std::memcpy(out, kPairs + size_t{2} * (y >> 32), 2);
    }
    for (int i = kLead; i < N; i += 2) {
      y = (y & 0xFFFFFFFFu) * 100;
      std::memcpy(out + i, kPairs + size_t{2} * (y >> 32), 2);
    }
  }
}
template void put_exact_digits<1>(char*, uint32_t);
template void put_exact_digits<2>(char*, uint32_t);
template void put_exact_digits<3>(char*, uint32_t);
template void put_exact_digits<4>(char*, uint32_t);
template void put_exact_digits<5>(char*, uint32_t);
template void put_exact_digits<6>(char*, uint32_t);

namespace {

// printf's own rendering, for the values and places the fast path leaves.
[[gnu::noinline, gnu::cold]] size_t printf_fixed(char* out, double v, int decimals) {
  return static_cast<size_t>(std::snprintf(out, 330, "%.*f", decimals, v));
}

template <typename T>
char* put_whole_digits(char* p, T v) {
  while (v >= 100) {
    p -= 2;
    std::memcpy(p, kPairs + size_t{2} * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) {
    p -= 2;
    std::memcpy(p, kPairs + size_t{2} * v, 2);
  } else {
    *--p = static_cast<char>('0' + v);
  }
  return p;
}

// A '-' at out when negative; returns where the digits go (otherwise the first
// digit takes the '-' place).
inline char* put_sign(char* out, bool negative) {
  out[0] = '-';
  return out + (negative ? 1 : 0);
}

// The point and the fraction's kDecimals digits at p; returns their end.
template <int kDecimals>
char* put_fraction(char* p, uint32_t fraction) {
  if constexpr (kDecimals > 0) {
    *p++ = '.';
    put_exact_digits<kDecimals>(p, fraction);
    p += kDecimals;
  }
  return p;
}

// whole.fraction (kDecimals digits) for a whole part of seven digits or more,
// after a '-' when negative; returns the length. Kept apart, so that the usual
// numbers are formatted without a call.
template <int kDecimals>
[[gnu::noinline, gnu::cold]] size_t put_long_fixed(char* out, uint64_t whole, uint32_t fraction,
                                                   bool negative) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* first = whole <= UINT32_MAX ? put_whole_digits(end, static_cast<uint32_t>(whole))
                                    : put_whole_digits(end, whole);
  auto n = static_cast<size_t>(end - first);
  char* p = put_sign(out, negative);
  std::memcpy(p, first, n);
  return static_cast<size_t>(put_fraction<kDecimals>(p + n, fraction) - out);
}

// whole.fraction (kDecimals digits), after a '-' when negative, written where
// it stays; returns the length.
template <int kDecimals>
size_t put_fixed_digits(char* out, uint64_t whole, uint32_t fraction, bool negative) {
  if (whole >= 1000000) return put_long_fixed<kDecimals>(out, whole, fraction, negative);
  char* p = put_sign(out, negative);
  size_t n;
  if (whole < 10) {
    put_exact_digits<1>(p, static_cast<uint32_t>(whole));
    n = 1;
  } else if (whole < 100) {
    put_exact_digits<2>(p, static_cast<uint32_t>(whole));
    n = 2;
  } else if (whole < 1000) {
    put_exact_digits<3>(p, static_cast<uint32_t>(whole));
    n = 3;
  } else if (whole < 10000) {
    put_exact_digits<4>(p, static_cast<uint32_t>(whole));
    n = 4;
  } else if (whole < 100000) {
    put_exact_digits<5>(p, static_cast<uint32_t>(whole));
    n = 5;
  } else {
    put_exact_digits<6>(p, static_cast<uint32_t>(whole));
    n = 6;
  }
  return static_cast<size_t>(put_fraction<kDecimals>(p + n, fraction) - out);
}

// format_fixed for a known number of places.
template <int kDecimals>
size_t format_fixed_places(char* out, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  int biased = static_cast<int>((bits >> 52) & 0x7FF);
  // Beyond 2^43 the scaled value would not fit 64 bits; such values only come
  // from damaged files and switches out of the usual range.
  if (biased >= 1023 + 43) return printf_fixed(out, v, kDecimals);
  // |v| = mantissa / 2^shift exactly. From 2^-11 up the shift is below 64, so
  // the integer part is the mantissa shifted and the fraction's scaled bits fit
  // a 128-bit product whose low word holds the remainder; smaller values are
  // made odd first.
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  int shift = 1075 - biased;
  if (biased != 0) {
    mantissa |= uint64_t{1} << 52;
  } else {
    shift = 1074;
  }
  if (shift >= 64 && mantissa != 0) {
    int zeros = __builtin_ctzll(mantissa);
    mantissa >>= zeros;
    shift -= zeros;
  }
  constexpr uint64_t scale = kPow10[kDecimals];
  uint64_t whole = 0;
  uint64_t fraction = 0;
  if (mantissa != 0 && shift < 64) {
    // The integer part as it is; the fraction's bits scaled, rounded half to
    // even (the parity is the fraction's, or for no places the integer's),
    // and carried into the integer part when they round up to a whole one.
    whole = mantissa >> shift;
    uint64_t below = mantissa & ((uint64_t{1} << shift) - 1);
    unsigned __int128 scaled = static_cast<unsigned __int128>(below) * scale;
    auto low = static_cast<uint64_t>(scaled);
    auto high = static_cast<uint64_t>(scaled >> 64);
    fraction = (high << (64 - shift)) | (low >> shift);
    uint64_t rest = low & ((uint64_t{1} << shift) - 1);
    uint64_t half = uint64_t{1} << (shift - 1);
    bool odd = ((fraction ^ (whole & scale)) & 1) != 0;
    fraction += static_cast<uint64_t>((rest > half) | ((rest == half) & odd));
    if (fraction == scale) {
      fraction = 0;
      ++whole;
    }
  } else if (mantissa != 0 && shift < 127) {
    unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * scale;
    unsigned __int128 one = static_cast<unsigned __int128>(1) << shift;
    auto q = static_cast<uint64_t>(scaled >> shift);
    unsigned __int128 rest = scaled & (one - 1);
    unsigned __int128 half = one >> 1;
    q += (rest > half || (rest == half && (q & 1))) ? 1 : 0;
    whole = q / scale;
    fraction = q - whole * scale;
  }
  bool negative = (bits >> 63) != 0;
  return put_fixed_digits<kDecimals>(out, whole, static_cast<uint32_t>(fraction), negative);
}

}  // namespace

size_t format_fixed(char* out, double v, int decimals) {
  switch (decimals) {
    case 0:
      return format_fixed_places<0>(out, v);
    case 1:
      return format_fixed_places<1>(out, v);
    case 2:
      return format_fixed_places<2>(out, v);
    case 3:
      return format_fixed_places<3>(out, v);
    case 4:
      return format_fixed_places<4>(out, v);
    case 5:
      return format_fixed_places<5>(out, v);
    case 6:
      return format_fixed_places<6>(out, v);
    default:
      return printf_fixed(out, v, decimals);
  }
}

bool compile_format(const char* format, CompiledFormat& f) {
  f.format = format;
  f.renderable = false;
  f.count = 0;
  size_t text = 0;
  size_t run = 0;
  const char* p = format;
  for (;;) {
    if (*p != '%' && *p != '\0') {
      if (text == kFormatTextRoom) return false;
      f.text[text++] = *p++;
      continue;
    }
    if (*p == '%' && p[1] == '%') {
      if (text == kFormatTextRoom) return false;
      f.text[text++] = '%';
      p += 2;
      continue;
    }
    // A literal run ends at a conversion or at the end of the format.
    if (f.count == kFormatPieces) return false;
    FormatPiece& piece = f.piece[f.count++];
    piece.text = static_cast<uint16_t>(run);
    piece.length = static_cast<uint16_t>(text - run);
    piece.width = 0;
    run = text;
    if (*p == '\0') {
      piece.conversion = '\0';
      break;
    }
    ++p;
    // %-Nu, %0NX and %.Nf: one digit, then the conversion letter.
    bool digit = p[0] != '\0' && p[1] >= '0' && p[1] <= '9';
    piece.conversion = *p;
    switch (*p) {
      case 's':
      case 'c':
      case 'd':
      case 'u':
        break;
      case '-':
      case '0':
      case '.':
        if (!digit || p[2] != (*p == '-' ? 'u' : *p == '0' ? 'X' : 'f')) return false;
        piece.width = static_cast<uint8_t>(p[1] - '0');
        p += 2;
        break;
      default:
        return false;
    }
    ++p;
  }
  // The last run is copied in whole blocks too; what follows it is blank.
  std::memset(f.text + text, 0, kFormatBlock);
  f.renderable = true;
  return true;
}

size_t render_format(const CompiledFormat& f, char* out, va_list args) {
  size_t length = 0;
  for (unsigned i = 0; i < f.count; ++i) {
    // A line past kFastLineText is left to printf. Each piece adds at most
    // kFormatTextRoom + kFormatBlock + 330 characters to a line within it,
    // which the room past kFastLineText holds; a %s text is measured first.
    if (length > kFastLineText) return kNotRendered;
    const FormatPiece& piece = f.piece[i];
    const char* run = f.text + piece.text;
    std::memcpy(out + length, run, kFormatBlock);  // most runs fit one block
    for (size_t k = kFormatBlock; k < piece.length; k += kFormatBlock)
      std::memcpy(out + length + k, run + k, kFormatBlock);
    length += piece.length;
    char* at = out + length;
    switch (piece.conversion) {
      case '.':  // %.Nf; the listing's positions have five places, its angles three
        if (piece.width == 5) {
          length += format_fixed_places<5>(at, va_arg(args, double));
        } else if (piece.width == 3) {
          length += format_fixed_places<3>(at, va_arg(args, double));
        } else {
          length += format_fixed(at, va_arg(args, double), piece.width);
        }
        break;
      case 's': {
        const char* text = va_arg(args, const char*);
        size_t n = std::strlen(text);
        if (length + n > kFastLineText) return kNotRendered;
        std::copy_n(text, n, at);  // the line is not ended here
        length += n;
        break;
      }
      case 'c':
        *at = static_cast<char>(va_arg(args, int));
        ++length;
        break;
      case 'd': {
        int v = va_arg(args, int);
        size_t n = 0;
        if (v < 0) at[n++] = '-';
        n += put_unsigned(
            at + n, v < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(v)) : static_cast<uint64_t>(v));
        length += n;
        break;
      }
      case 'u':
        length += put_unsigned(at, va_arg(args, unsigned));
        break;
      case '-': {  // %-Nu
        size_t n = put_unsigned(at, va_arg(args, unsigned));
        while (n < piece.width) at[n++] = ' ';
        length += n;
        break;
      }
      case '0': {  // %0NX
        unsigned v = va_arg(args, unsigned);
        char digits[8];
        size_t n = 0;
        do {
          digits[n++] = "0123456789ABCDEF"[v & 15];
          v >>= 4;
        } while (v != 0);
        size_t m = 0;
        for (size_t k = n; k < piece.width; ++k) at[m++] = '0';
        while (n > 0) at[m++] = digits[--n];
        length += m;
        break;
      }
      default:  // the end of the format
        break;
    }
  }
  return length > kFastLineText ? kNotRendered : length;
}

size_t print_fast(FormatCache& cache, char* out, const char* format, va_list args) {
  // Formats are string literals: one taken apart stays valid for the run.
  uint64_t key = reinterpret_cast<uintptr_t>(format) * 0x9E3779B97F4A7C15u;
  CompiledFormat& f = cache.slot[key >> (64 - kFormatCacheBits)];
  if (f.format != format) compile_format(format, f);
  return f.renderable ? render_format(f, out, args) : kNotRendered;
}

size_t print_fast(char* out, const char* format, va_list args) {
  CompiledFormat f;
  return compile_format(format, f) ? render_format(f, out, args) : kNotRendered;
}

}  // namespace scnturn
