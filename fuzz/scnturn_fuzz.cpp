// Coverage-guided fuzzing of a whole run: the input picks a command line from
// the forms the switch parser knows and supplies the scenery file.
//
// Input layout: byte 0 picks the file name, byte 1 the angle, byte 2 how many
// switches follow (and, with its top bit, runs scnplot's passes instead of
// scnturn's), and that many bytes pick them; the rest is the file. With /D the
// same bytes also serve as the related dynamic file.
//
// After every run: the exit code is one of the tool's, and the scratch folder
// holds the input and, where a pass wrote one, a complete output: never a
// temporary or partial file.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "listing/listing.h"
#include "plot/svg_map.h"
#include "run/plot_run.h"
#include "run/program.h"
#include "state/run_context.h"

namespace {

const char* const kNames[] = {"F.SC1", "F.DY1", "F", "F.S.C", "F@.SC1", "F/T.SC1", "MISSING.SC1"};
const char* const kAngles[] = {"0",   "90",   "-90",    "30",  "-45.2", "359",  "-359", "180",
                               "0.1", "1e10", "-1e300", "abc", "1e400", "-0",   "/T",   "12.5/D",
                               " 7",  "3e",   "-.5",    "nan", "inf",   "0x10", "720",  "1e-20"};
const char* const kSwitches[] = {
    "/T",          "/t",   "/D",      "/d",      "/N1073741824", "/E1073741824", "/N0",      "/E0",
    "/N5",         "/E-5", "/R2.5",   "/R-2.5",  "/R",           "/R0.001",      "/R1e9",    "/XRVD/T",
    "/XNPVDLRMGB", "/xg",  "/XM",     "//T",     "/N12E5",       "/N1e999",      "/R1e305",  "/?",
    "/Q",          "/",    "/N12/E5", "/XRV/N5", "/Nabc",        "/E1e308",      "/N-1e308", "x/Tx"};

template <size_t N>
const char* pick(const char* const (&table)[N], uint8_t byte) {
  return table[byte % N];
}

std::string scratch;
FILE* null_out = nullptr;

void write_file(const char* name, const uint8_t* data, size_t size) {
  if (FILE* f = std::fopen(name, "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

std::vector<std::string> listing() {
  std::vector<std::string> names;
  if (DIR* d = opendir(".")) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

void clear_folder() {
  for (const std::string& n : listing()) std::remove(n.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/scnturn-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
  scratch = pattern;
  null_out = std::fopen("/dev/null", "w");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  std::vector<const char*> argv{"scnturn", pick(kNames, data[0]), pick(kAngles, data[1])};
  size_t switches = (data[2] & 0x7F) % 6;
  size_t at = 3;
  for (size_t i = 0; i < switches && at < size; ++i) argv.push_back(pick(kSwitches, data[at++]));
  const uint8_t* file = data + at;
  size_t file_size = size - at;

  clear_folder();
  write_file("F.SC1", file, file_size);
  write_file("F.DY1", file, file_size);
  write_file("F", file, file_size);
  write_file("F.S.C", file, file_size);

  auto ctx = std::make_unique<scnturn::RunContext>();
  auto writer = std::make_unique<scnturn::Writer>();
  writer->out = scnturn::stream_sink(null_out);
  writer->err = scnturn::stream_sink(null_out);
  ctx->writer = writer.get();
  const bool plot = (data[2] & 0x80) != 0;
  int code;
  if (plot) {
    scnturn::MapData map;
    bool drawn = false;
    code = scnturn::run_plot(*ctx, static_cast<int>(argv.size()), argv.data(), map, drawn);
    scnturn::flush_output(*ctx);
    if (drawn) scnturn::write_svg_map(null_out, map);
  } else {
    code = scnturn::run_program(*ctx, static_cast<int>(argv.size()), argv.data());
  }
  if (code < 0 || code > 7) std::abort();

  for (const std::string& n : listing()) {
    if (plot && n.find('@') != std::string::npos) std::abort();  // scnplot writes no scenery file
    if (n.find('@') == std::string::npos) {
      if (n != "F.SC1" && n != "F.DY1" && n != "F" && n != "F.S.C") std::abort();  // a stray file
      continue;
    }
    struct stat st {};
    if (stat(n.c_str(), &st) != 0 || static_cast<size_t>(st.st_size) != file_size) std::abort();  // partial
  }
  return 0;
}
