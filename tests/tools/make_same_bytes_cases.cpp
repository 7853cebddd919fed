// Writes the files and command lines on which every build must give the same
// bytes: the sample scene, the scenes of every record code, and `count` random
// files, each at its own angle with the listing on, some with other switches.
//
//   make_same_bytes_cases <folder> <count>
// writes the scenery files into <folder> and one case per line into
// <folder>/cases.txt: the arguments of one scnturn run.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "airport_scene.h"
#include "builder/random_scene.h"
#include "builder/scenes.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_same_bytes_cases folder count\n");
    return 2;
  }
  std::string dir = argv[1];
  long count = std::atol(argv[2]);
  auto write = [&](const std::string& name, const build::Bytes& bytes) {
    if (build::write_file(dir + "/" + name, bytes)) return true;
    std::fprintf(stderr, "make_same_bytes_cases: cannot write %s/%s\n", dir.c_str(), name.c_str());
    return false;
  };
  if (!write("AIRPORT.SC1", sample::airport_static()) || !write("AIRPORT.DY1", sample::airport_dynamic()) ||
      !write("EVERY.SC1", build::every_code_scene(0)) ||
      !write("PATHS.SC1", build::every_path_code_scene(0))) {
    return 1;
  }
  FILE* cases = std::fopen((dir + "/cases.txt").c_str(), "w");
  if (cases == nullptr) return 1;
  // The angles where the C library's sine or cosine once moved a stored
  // coordinate, round angles, and angles of every size and precision.
  const std::vector<std::string> fixed = {"234",    "263",    "277",   "214.5", "249.5",          "30",
                                          "90",     "180",    "-45.5", "0.001", "359.999",        "1e300",
                                          "-1e300", "3.6e12", "720",   "-0.0",  "12.345678901234"};
  for (const std::string& a : fixed) {
    std::fprintf(cases, "AIRPORT.SC1 %s /D /T\n", a.c_str());
    std::fprintf(cases, "AIRPORT.DY1 %s /N983040000 /E1376256000 /T\n", a.c_str());
    std::fprintf(cases, "EVERY.SC1 %s /T\n", a.c_str());
    std::fprintf(cases, "PATHS.SC1 %s /T /R3\n", a.c_str());
  }
  std::mt19937 random(2026);
  for (long i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "G%04ld.SC1", i);
    if (!write(name, build::random_scene(static_cast<uint32_t>(i)).file)) return 1;
    std::string angle;
    if (i < static_cast<long>(fixed.size())) {
      angle = fixed[static_cast<size_t>(i)];
    } else if (i % 3 == 0) {
      angle = std::to_string(static_cast<int>(random() % 1441) - 720);
    } else {
      char text[32];
      std::snprintf(text, sizeof text, "%.3f", static_cast<double>(random() % 1440001) / 1000.0 - 720.0);
      angle = text;
    }
    // Far-off centers put the points a billion units out: every digit of the
    // sine and cosine then reaches the stored coordinates.
    const char* more = i % 5 == 0    ? " /N0 /E0"
                       : i % 7 == 0  ? " /R40"
                       : i % 11 == 0 ? " /XNR"
                       : i % 13 == 0 ? " /N1073741824 /E1073700000"
                                     : "";
    std::fprintf(cases, "%s %s /T%s\n", name, angle.c_str(), more);
  }
  return std::fclose(cases) == 0 ? 0 : 1;
}
