#include "support/core_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "listing/listing.h"
#include "run/file_pass.h"
#include "run/program.h"

namespace testing_support {

// The run's streams are temporary files of the test's own, read back from
// where the last reading stopped. (Some C libraries' tmpfile names clash
// between processes running at once.)
static FILE* scratch_stream(std::string& path) {
  static std::mt19937_64 random(std::random_device{}());
  std::error_code error;
  for (int attempt = 0; attempt < 100; ++attempt) {
    path =
        (std::filesystem::temp_directory_path(error) / ("scnturn-run-" + std::to_string(random()))).string();
    if (FILE* f = std::fopen(path.c_str(), "wxb+")) return f;
  }
  std::abort();
}

CoreRun::CoreRun() : ctx_(std::make_unique<scnturn::RunContext>()) {
  ctx_->out = scratch_stream(out_path_);
  ctx_->err = scratch_stream(err_path_);
}

CoreRun::~CoreRun() {
  std::fclose(ctx_->out);
  std::fclose(ctx_->err);
  std::remove(out_path_.c_str());
  std::remove(err_path_.c_str());
}

static std::string read_on(FILE* f, size_t& taken) {
  std::fflush(f);
  std::fseek(f, static_cast<long>(taken), SEEK_SET);
  std::string text;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  taken += text.size();
  std::fseek(f, 0, SEEK_END);
  return text;
}

std::string CoreRun::take_errors() { return read_on(ctx_->err, errors_taken_); }

std::string CoreRun::take_text() {
  scnturn::flush_output(*ctx_);
  return read_on(ctx_->out, taken_);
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
