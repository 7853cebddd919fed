#pragma once

namespace scnturn {

inline constexpr char kVersion[] = "BETA  0.06  10/25/92";
inline constexpr char kAuthor[] = "the SCNTURN contributors";

}  // namespace scnturn
