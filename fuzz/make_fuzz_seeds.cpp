// Writes the fuzzer's seed corpus into a folder: the project's scenes, whole
// and damaged, each behind a few command-line bytes (see scnturn_fuzz.cpp).
#include <cstdio>
#include <string>
#include <vector>

#include "airport_scene.h"
#include "builder/scenes.h"

using build::Bytes;

namespace {

// Indexes into the fuzz target's tables.
enum Name : uint8_t { kSc1 = 0, kDy1 = 1 };
enum Angle : uint8_t { k0 = 0, k90 = 1, k30 = 3, kMinus45 = 4 };
enum Switch : uint8_t { kT = 0, kD = 2, kN = 4, kE = 5, kR = 10, kXrvdT = 15 };

Bytes seed(Name name, Angle angle, std::vector<uint8_t> switches, const Bytes& file, bool plot = false) {
  Bytes s{name, angle, static_cast<uint8_t>(switches.size() | (plot ? 0x80 : 0))};
  s.insert(s.end(), switches.begin(), switches.end());
  s.insert(s.end(), file.begin(), file.end());
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : ".";
  Bytes every = build::every_code_scene(0);
  Bytes paths = build::every_path_code_scene(0);
  Bytes truncated = every;
  truncated.resize(every.size() / 2);
  Bytes wrapped = every;
  build::set_word(wrapped, 34 + 1, 0xFFF0);  // the first object's size runs past the top
  Bytes bad_table = paths;
  build::set_word(bad_table, build::kTableOffsetField, 0xFFE0);
  build::set_word(bad_table, build::kTableCountField, 0xFFFF);
  build::set_word(bad_table, build::kTableBoundField, 0xFFFF);
  const struct {
    const char* name;
    Bytes bytes;
  } seeds[] = {
      {"sample-static", seed(kSc1, k30, {kT, kD}, sample::airport_static())},
      {"sample-dynamic", seed(kDy1, k90, {kT, kN, kE}, sample::airport_dynamic())},
      {"every-code", seed(kSc1, k90, {kT}, every)},
      {"every-code-radius", seed(kSc1, kMinus45, {kT, kR, kXrvdT}, every)},
      {"every-path-code", seed(kDy1, k90, {kT, kN, kE}, paths)},
      {"truncated", seed(kSc1, k30, {kT}, truncated)},
      {"wrapped-size", seed(kSc1, k30, {kT}, wrapped)},
      {"table-at-top", seed(kDy1, k0, {kT, kN, kE}, bad_table)},
      {"header-only", seed(kSc1, k0, {kT}, Bytes(every.begin(), every.begin() + 34))},
      {"plot-every-code", seed(kSc1, k30, {kXrvdT, kR}, every, true)},
      {"plot-sample-dynamic", seed(kDy1, k90, {kN, kE}, sample::airport_dynamic(), true)},
  };
  for (const auto& s : seeds) {
    if (!build::write_file(dir + "/" + s.name, s.bytes)) {
      std::fprintf(stderr, "make_fuzz_seeds: cannot write %s/%s\n", dir.c_str(), s.name);
      return 1;
    }
  }
  return 0;
}
