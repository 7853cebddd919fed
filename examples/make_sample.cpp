// Writes the sample scene, AIRPORT.SC1 and AIRPORT.DY1, into a folder.
#include <cstdio>
#include <string>

#include "airport_scene.h"

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : ".";
  if (!build::write_file(dir + "/AIRPORT.SC1", sample::airport_static()) ||
      !build::write_file(dir + "/AIRPORT.DY1", sample::airport_dynamic())) {
    std::fprintf(stderr, "make_sample: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
