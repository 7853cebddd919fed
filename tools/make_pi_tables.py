#!/usr/bin/env python3
"""Writes src/numeric/pi_tables.h: the binary digits of 2/pi and pi/2 that the
sine and cosine reduce their argument with. Pi comes from Machin's formula,
16 atan(1/5) - 4 atan(1/239), in integer arithmetic with guard bits, so the
digits written are exact (the MPFR test checks them too)."""
import sys

WORDS = 80                 # 32-bit words of each fraction
BITS = WORDS * 32
GUARD = 64
SCALE = BITS + GUARD


def atan_inverse(n, scale):
    """atan(1/n) * 2^scale, truncated at each step (error below the guard bits)."""
    total, term, k, sign = 0, (1 << scale) // n, 1, 1
    n2 = n * n
    while term:
        total += sign * (term // k)
        term //= n2
        k += 2
        sign = -sign
    return total


pi = 16 * atan_inverse(5, SCALE) - 4 * atan_inverse(239, SCALE)   # pi * 2^SCALE, +-a few units
two_over_pi = (1 << (2 * SCALE + 1)) // pi                        # (2/pi) * 2^SCALE
half_pi = pi >> 1                                                  # (pi/2) * 2^SCALE


def words(value, integer_bits):
    """The first BITS fraction bits of value / 2^SCALE as 32-bit words."""
    fraction = (value >> GUARD) & ((1 << BITS) - 1)
    assert value >> SCALE == integer_bits
    return [(fraction >> (BITS - 32 * (i + 1))) & 0xFFFFFFFF for i in range(WORDS)]


def table(name, ws):
    lines = [f"inline constexpr uint32_t {name}[{WORDS}] = {{"]
    for i in range(0, WORDS, 6):
        lines.append("    " + ", ".join(f"0x{w:08X}" for w in ws[i:i + 6]) + ",")
    lines.append("};")
    return "\n".join(lines)


out = sys.stdout
out.write(f"""// The binary digits of 2/pi and pi/2, {BITS} bits after the point each, most
// significant word first. Written by tools/make_pi_tables.py; do not edit.
#pragma once

#include <cstdint>

namespace scnturn {{

inline constexpr int kPiTableWords = {WORDS};

// 2/pi = 0.101000101111100110...: the fraction bits.
{table("kTwoOverPi", words(two_over_pi, 0))}

// pi/2 = 1.100100100001111110...: the fraction bits after the leading 1.
{table("kHalfPiFraction", words(half_pi, 1))}

}}  // namespace scnturn
""")
