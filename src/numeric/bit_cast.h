// A value's bits as another type of the same size, as std::bit_cast gives
// them. The WebAssembly build's C++ library predates std::bit_cast; both
// compilers have the builtin it is made of.
#pragma once

namespace scnturn {

template <class To, class From>
constexpr To bit_cast(const From& from) {
  static_assert(sizeof(To) == sizeof(From), "bit_cast between types of one size");
  return __builtin_bit_cast(To, from);
}

}  // namespace scnturn
