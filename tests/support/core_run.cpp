#include "support/core_run.h"

#include <algorithm>
#include <utility>

#include "listing/listing.h"
#include "run/file_pass.h"
#include "run/program.h"

namespace testing_support {

// A sink that appends to a string.
static scnturn::Sink string_sink(std::string& text) {
  auto write = [](void* user, const char* data, size_t length) {
    static_cast<std::string*>(user)->append(data, length);
    return 0;
  };
  return {write, &text};
}

CoreRun::CoreRun()
    : ctx_(std::make_unique<scnturn::RunContext>()), writer_(std::make_unique<scnturn::Writer>()) {
  writer_->out = string_sink(out_);
  writer_->err = string_sink(err_);
  ctx_->writer = writer_.get();
}

std::string CoreRun::take_errors() { return std::exchange(err_, std::string()); }

std::string CoreRun::take_text() {
  scnturn::flush_output(*ctx_);
  return std::exchange(out_, std::string());
}

int CoreRun::prepare(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"scnturn"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return scnturn::prepare_run(*ctx_, static_cast<int>(argv.size()), argv.data());
}

void CoreRun::load(const build::Bytes& file) {
  ctx_->image.buffer.fill(0);
  std::copy(file.begin(), file.end(), ctx_->image.buffer.begin());
  ctx_->image.loaded_length = static_cast<uint16_t>(file.size());
}

int CoreRun::rotate(const build::Bytes& file) {
  scnturn::print_pass_header(*ctx_);
  load(file);
  return scnturn::rotate_loaded_image(*ctx_);
}

void CoreRun::set_angle(double degrees) { scnturn::set_up_angle(ctx_->rotation, degrees); }

void CoreRun::set_center(double north_fs, double east_fs) {
  ctx_->rotation.center_north = north_fs * 65536.0;
  ctx_->rotation.center_east = east_fs * 65536.0;
}

build::Bytes CoreRun::bytes() const {
  const auto& b = ctx_->image.buffer;
  return build::Bytes(b.begin(), b.begin() + ctx_->image.loaded_length);
}

}  // namespace testing_support

namespace testing_support {
std::string mask_address(const std::string& listing) {
  static const std::string kLine = "Scenery buffer allocated at ";
  std::string out = listing;
  for (size_t at = out.find(kLine); at != std::string::npos; at = out.find(kLine, at + 1)) {
    size_t start = at + kLine.size();
    size_t end = out.find('\n', start);
    out.replace(start, end - start, "ADDRESS");
  }
  return out;
}
}  // namespace testing_support
