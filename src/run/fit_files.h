// scnfit's files: the paths named, each folder's scenery files, the related
// dynamic files, and where each turned file goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "run/fit_run.h"

namespace scnturn {

struct InputFile {
  std::string path;    // as given or found
  std::string output;  // where the turned file goes
  int status = 0;      // its exit code so far
  bool written = false;
  bool kept = false;           // an existing output left as it was (--no-clobber)
  double north = 0, east = 0;  // the center it turned about (--center=each)
  size_t partner = SIZE_MAX;   // a dynamic file's static file (--center=each)
  bool has_header = false;     // a static file read: its header's center, whole internal units
  double header_north = 0, header_east = 0;
};

// One warning that a library run gives file after file: said as it stands
// for one file, and for more as one line with their count and the first
// names ("60 static files have no .DY1 beside them (--dynamic): A0001.SC1,
// A0002.SC1 and 58 more").
struct Repeated {
  const char* many;  // what the line says after the count
  std::vector<std::string> names;
  std::string first_line;  // the warning of the first name, as said for it alone
  explicit Repeated(const char* many_text) : many(many_text) {}
  void add(const std::string& name, const std::string& line);
};
void say_repeated(RunContext& ctx, const Repeated& repeated);

// "A, B and C"; past three names "A, B and 58 more".
std::string names_in_short(const std::vector<std::string>& names);

// Where a path's own name begins.
size_t own_name_at(const std::string& path);

// A path without its "." folders and doubled slashes (and on Windows in
// small letters): two spellings of one path meet under it.
std::string path_key(const std::string& path);

// The files of the paths: each file as given, each folder's regular .SC1 and
// .DY1 files by name (what else is named like scenery is passed over, with a
// warning), with --recursive those of the folders below it too (each
// folder's files, then its folders, in byte order; a link to a folder is
// said and not followed), kept under --out as they lie below the folder
// named; with --dynamic each static file's .DY1 beside it, in any letter
// case. Each folder is listed once. An earlier output is skipped, a file
// named twice taken once. False, with the reason said, for a folder that
// cannot be listed.
bool gather_files(RunContext& ctx, const FitOptions& options, std::vector<InputFile>& files);

// With --center=each: each dynamic file's static file, the one of its stem
// in its folder (in any letter case).
void pair_dynamic_files(std::vector<InputFile>& files);

// Outputs that are one file, however spelt (a link, "..", letter case where
// the system ignores it): the later file's status set, said. Their folders
// are looked up by identity where they exist.
void refuse_shared_outputs(RunContext& ctx, std::vector<InputFile>& files);

// Every file the run will write (with --apply each output and with --backup
// its NAME~, the map, the saved constraints), before anything is written,
// against every other and every file it reads (the inputs, the constraints
// files), by the file a name leads to and, where none is there yet, by its
// folder's identity and its own name; and each written name the system would
// make something else of (on Windows a ':' in the own name). 0, or exit 4
// with each clash said, both names given. Two outputs that are one file, and
// an output that is its own input, are left to the file they belong to.
int refuse_clashing_files(RunContext& ctx, const FitOptions& options, const std::vector<InputFile>& files);

// A file the run writes besides the turned ones (the map, the saved
// constraints) goes never in place of an input or an output of the run,
// however the name is spelt, nor of anything but a regular file (a device,
// a FIFO, a link) that a rename would replace. 0, or the exit code of a file
// not written, said with `option`'s name and `what` it is ("the map").
int refuse_output_path(RunContext& ctx, const std::vector<InputFile>& files, const std::string& path,
                       const char* option, const char* what);

}  // namespace scnturn
