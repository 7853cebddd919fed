// The in-memory image of one scenery file and the encodings of its fields.
//
// Every field of a scenery file is addressed by a 16-bit image offset. The store
// covers the whole 16-bit offset space, so offset arithmetic that wraps modulo
// 65536 (a record near the top, a dump running past the end) always stays inside
// it; only the first `loaded_length` bytes ever reach a file.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "image/image_store.h"
#include "numeric/extended.h"

namespace scnturn {

// Positions are computed in extended precision and rounded to double only
// where a quantity is stored; the output bytes depend on it.
static_assert(std::endian::native == std::endian::little, "scenery fields are read in place, little-endian");

inline uint8_t get_byte(const SceneryImage& image, uint16_t offset) { return image.buffer[offset]; }
inline void put_byte(SceneryImage& image, uint16_t offset, uint8_t value) { image.buffer[offset] = value; }

// Fields are little-endian, as the format and this machine both are: a field
// below the top of the store is read and written in one access, and only one
// that runs past the top is taken byte by byte, continuing at offset 0.
namespace detail {
template <typename T>
inline T get_bytes(const SceneryImage& image, uint16_t offset) {
  T value = 0;
  if (offset <= kStoreSize - sizeof(T)) {
    std::memcpy(&value, &image.buffer[offset], sizeof(T));
  } else {
    for (unsigned i = 0; i < sizeof(T); ++i)
      value =
          static_cast<T>(value | static_cast<T>(image.buffer[static_cast<uint16_t>(offset + i)]) << (8 * i));
  }
  return value;
}
template <typename T>
inline void put_bytes(SceneryImage& image, uint16_t offset, T value) {
  if (offset <= kStoreSize - sizeof(T)) {
    std::memcpy(&image.buffer[offset], &value, sizeof(T));
  } else {
    for (unsigned i = 0; i < sizeof(T); ++i)
      image.buffer[static_cast<uint16_t>(offset + i)] = static_cast<uint8_t>(value >> (8 * i));
  }
}
}  // namespace detail

// Little-endian 16-bit pattern, unsigned.
inline uint16_t get_word(const SceneryImage& image, uint16_t offset) {
  return detail::get_bytes<uint16_t>(image, offset);
}
// Stores the low 16 bits of value.
inline void put_word(SceneryImage& image, uint16_t offset, uint32_t value) {
  detail::put_bytes(image, offset, static_cast<uint16_t>(value));
}
inline int16_t get_signed_word(const SceneryImage& image, uint16_t offset) {
  return static_cast<int16_t>(get_word(image, offset));
}
// Little-endian 32-bit pattern, low word first.
inline uint32_t get_long(const SceneryImage& image, uint16_t offset) {
  return detail::get_bytes<uint32_t>(image, offset);
}
inline void put_long(SceneryImage& image, uint16_t offset, uint32_t value) {
  detail::put_bytes(image, offset, value);
}

// The `count` bytes from offset, read in place when they lie below the top
// of the store; null when they would run past it (take them by get_byte).
inline const uint8_t* bytes_in_place(const SceneryImage& image, uint16_t offset, uint16_t count) {
  return offset + count <= kStoreSize ? image.buffer.data() + offset : nullptr;
}

inline constexpr uint32_t kCoordinateBias = 0x40000000u;

// The integer part of x + addend (0.5 or 32768) in extended precision, as
// truncate_low32 takes it. Below 2^51 the double sum is exact, or just above
// 2^51 rounds to a value with the same integer part, so it is truncated
// directly; beyond, the extended sum is.
uint32_t wide_truncated_sum(double x, double addend);
inline uint32_t truncated_sum(double x, double addend) {
  if (x > -0x1p51 && x < 0x1p51) return static_cast<uint32_t>(static_cast<int64_t>(x + addend));
  return wide_truncated_sum(x, addend);
}

// 32-bit coordinate: internal units (FS units x 65536) less 0x40000000, mod 2^32.
inline double coord_from_long(const SceneryImage& image, uint16_t offset) {
  return static_cast<double>(get_long(image, offset) + kCoordinateBias);
}
// Returns the position as coord_from_long reads it back.
inline double coord_to_long(SceneryImage& image, uint16_t offset, double x) {
  // Truncating x + 0.5 is the format's rounding (halves up, and toward zero
  // below -0.5), not a mistaken round-to-nearest.
  uint32_t units = truncated_sum(x, 0.5);
  put_long(image, offset, units - kCoordinateBias);
  return static_cast<double>(units);
}

// Coarse coordinate: the high word of a 32-bit coordinate, whole FS units.
inline double coord_from_high(const SceneryImage& image, uint16_t offset) {
  uint32_t high = get_word(image, offset);
  return static_cast<double>((high << 16) + kCoordinateBias);
}
inline void coord_to_high(SceneryImage& image, uint16_t offset, double x) {
  put_word(image, offset, (truncated_sum(x, 32768.0) >> 16) + 0xC000u);
}

// Delta word: signed count of 256-unit steps from a reference value. The
// reference is a position read from a 32-bit field: a whole number of units.
inline double coord_from_delta(const SceneryImage& image, uint16_t offset, double base) {
  // Both terms are whole numbers far below 2^53, so the double sum is exact:
  // the value the extended sum rounds to.
  return base + get_signed_word(image, offset) * 256.0;
}

// The step count of a difference d: (d + 128) / 256 in extended precision, or
// (d - 128) / 256 below zero, truncated (see truncate_low32).
uint32_t wide_delta_steps(double d);
inline uint32_t delta_steps(double d) {
  double magnitude = d < 0 ? -d : d;
  if (!(magnitude < 0x1p62)) return wide_delta_steps(d);
  // Here (|d| + 128) / 256 is exact in extended precision, so its integer part
  // is that of (floor(|d|) + 128) / 256, a whole-number division.
  int64_t n = (static_cast<int64_t>(magnitude) + 128) >> 8;
  return static_cast<uint32_t>(d < 0 ? -n : n);
}

// Returns the word written.
inline uint16_t coord_to_delta(SceneryImage& image, uint16_t offset, double base, double x) {
  // The difference is a stored quantity; only the step count stays extended.
  auto word = static_cast<uint16_t>(delta_steps(extended_difference(x, base)));
  put_word(image, offset, word);
  return word;
}

// Half away from zero, low 16 bits.
uint16_t round_to_word(double x);

// Heading words: a fraction of a full turn, `units_per_turn` to the turn
// (65536, or 1080 for ILS headings). Reading gives degrees; writing truncates.
inline constexpr double kHeadingUnits = 65536.0;
inline constexpr double kIlsHeadingUnits = 1080.0;
double heading_from_word(uint16_t word, double units_per_turn);
uint16_t heading_to_word(double degrees, double units_per_turn);

}  // namespace scnturn
