// A scratch folder holding the sample airfield, and scnfit run on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "airport_scene.h"
#include "support/program_runner.h"

namespace testing_support {

struct SampleFolder {
  ScratchDir dir;
  SampleFolder() { dir.write("AIRPORT.SC1", sample::airport_static()); }
  // scnfit with these arguments and the sample's static file last.
  ProgramResult fit(std::vector<std::string> args) const {
    args.emplace_back("AIRPORT.SC1");
    return dir.run_program(SCNFIT_PATH, args);
  }
  void write(const std::string& name, const std::string& text) const {
    dir.write(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
};

}  // namespace testing_support
