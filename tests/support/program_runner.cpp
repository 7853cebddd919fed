#include "support/program_runner.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace testing_support {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  std::error_code error;
  fs::path base = std::getenv("TMPDIR") ? fs::path(std::getenv("TMPDIR")) : fs::temp_directory_path(error);
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path folder = base / ("scnturn-test-" + std::to_string(random() % 1000000000));
    if (fs::create_directory(folder, error)) {
      path_ = folder.generic_string();
      return;
    }
  }
  throw std::runtime_error("no scratch folder");
}

ScratchDir::~ScratchDir() {
  std::error_code error;
  // What a test made read-only is made writable again, so that it goes too.
  for (fs::recursive_directory_iterator i(path_, error), end; !error && i != end; i.increment(error)) {
    fs::permissions(i->path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  fs::remove_all(path_, error);
}

void ScratchDir::write(const std::string& name, const build::Bytes& bytes) const {
  std::ofstream f(path_ + "/" + name, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

build::Bytes ScratchDir::read(const std::string& name) const {
  std::ifstream f(path_ + "/" + name, std::ios::binary);
  return build::Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool ScratchDir::exists(const std::string& name) const {
  std::error_code error;
  return fs::exists(fs::symlink_status(path_ + "/" + name, error));
}

std::vector<std::string> ScratchDir::files() const {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator i(path_, error), end; !error && i != end; i.increment(error)) {
    names.push_back(i->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string names_beyond_ascii_missing() {
  ScratchDir dir;
  dir.write("\xc3\xa9.SC1", {0});
  if (dir.read("\xc3\xa9.SC1") == build::Bytes{0}) return "";
  return "no file here can be named beyond ASCII (under wine: a locale without UTF-8; LC_ALL=C.UTF-8 gives "
         "one)";
}

ProgramResult ScratchDir::run(const std::vector<std::string>& args, const std::string& shell_prefix) const {
  return run_program(SCNTURN_PATH, args, shell_prefix);
}

}  // namespace testing_support
