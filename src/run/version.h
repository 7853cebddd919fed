#pragma once

namespace scnturn {

inline constexpr char kVersion[] = "BETA  0.06  10/25/92";
// The release, for --version and the package; the listing keeps the text above.
inline constexpr char kPackageVersion[] = SCNTURN_PACKAGE_VERSION;
inline constexpr char kAuthor[] = "the SCNTURN contributors";

}  // namespace scnturn
