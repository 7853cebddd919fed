// A fresh run on memory: the listing and the warnings are gathered in strings
// and the image is loaded from bytes, so the core is driven without touching
// the disk.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "builder/scenery_builder.h"
#include "listing/writer.h"
#include "state/run_context.h"

namespace testing_support {

class CoreRun {
 public:
  CoreRun();
  CoreRun(const CoreRun&) = delete;
  CoreRun& operator=(const CoreRun&) = delete;

  scnturn::RunContext& ctx() { return *ctx_; }
  scnturn::SceneryImage& image() { return ctx_->image; }

  // Everything written so far, and then forgets it.
  std::string take_text();
  // The same for what the run wrote to its error stream.
  std::string take_errors();

  // Reads a command line (program name first is added) as a run would.
  int prepare(const std::vector<std::string>& args);
  // The whole run after prepare, on `file` in place of the input file:
  // returns the exit code; the rotated bytes are in image().
  int rotate(const build::Bytes& file);

  void load(const build::Bytes& file);
  // The angle as the command line would set it up, and the center in FS units.
  void set_angle(double degrees);
  void set_center(double north_fs, double east_fs);
  void set_trace(bool on) { ctx_->settings.trace = on; }

  build::Bytes bytes() const;  // the first loaded_length bytes of the image

 private:
  std::unique_ptr<scnturn::RunContext> ctx_;
  std::unique_ptr<scnturn::Writer> writer_;
  std::string out_, err_;  // what the run wrote and was not taken yet
};

}  // namespace testing_support

namespace testing_support {
// The buffer's address differs from run to run; listings compare with it as
// "Scenery buffer allocated at ADDRESS".
std::string mask_address(const std::string& listing);
}  // namespace testing_support
