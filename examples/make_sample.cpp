// Writes the sample scene, AIRPORT.SC1 and AIRPORT.DY1, into a folder.
#include <cstdio>
#include <string>

#include "airport_scene.h"

static bool write(const std::string& path, const build::Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : ".";
  if (!write(dir + "/AIRPORT.SC1", sample::airport_static()) ||
      !write(dir + "/AIRPORT.DY1", sample::airport_dynamic())) {
    std::fprintf(stderr, "make_sample: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
