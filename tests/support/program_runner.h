// Runs the built scnturn in a scratch folder and captures what it prints.
#pragma once

#include <string>
#include <vector>

#include "builder/scenery_builder.h"

namespace testing_support {

struct ProgramResult {
  int exit_code = -1;
  std::string out;      // standard output
  std::string err;      // standard error: the program's explanations and warnings
  std::string skipped;  // why the run could not be made as asked (the test skips), or empty
};

// How a run's standard output is connected.
enum class Output {
  kPipe,           // a pipe read to its end
  kFirstLineOnly,  // a pipe whose reader closes it after the first line (`out` holds that line)
  kTerminal,       // a pseudo-terminal in raw mode, read to its end
  kErrorTerminal,  // a file, and standard error a pseudo-terminal in raw mode (`err` holds what it showed)
  kSameTerminal,   // standard output and standard error one pseudo-terminal in raw mode (`out` holds what
                   // it showed, `err` nothing)
};

// Why this machine's file names cannot hold letters beyond ASCII (wine in a
// locale whose character set is not UTF-8), or empty.
std::string names_beyond_ascii_missing();

// Why this machine gives no pseudo-terminal (no /dev/pts, Windows), or empty:
// the tests that need one skip with this reason.
std::string pseudo_terminal_missing();

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  void write(const std::string& name, const build::Bytes& bytes) const;
  build::Bytes read(const std::string& name) const;
  bool exists(const std::string& name) const;
  std::vector<std::string> files() const;  // sorted names, hidden ones included

  // Runs scnturn with `args` in this folder; `shell_prefix`, when given, is run by
  // /bin/sh before the program in the same shell (for example "ulimit -f 1;").
  ProgramResult run(const std::vector<std::string>& args, const std::string& shell_prefix = "") const;
  // The same for another program of the project.
  ProgramResult run_program(const char* program, const std::vector<std::string>& args,
                            const std::string& shell_prefix = "") const;
  // scnturn (or another program) with its standard output connected as `output`.
  ProgramResult run_to(Output output, const std::vector<std::string>& args,
                       const char* program = SCNTURN_PATH) const;
  // scnturn as a user other than root: as itself when that is not root, else as
  // the user "nobody" (uid 65534), from a copy that user can start, after the
  // folder is opened to every user; `skipped` says why when it cannot be.
  ProgramResult run_unprivileged(const std::vector<std::string>& args) const;

 private:
  std::string path_;
};

}  // namespace testing_support
