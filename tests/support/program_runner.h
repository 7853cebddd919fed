// Runs the built scnturn in a scratch folder and captures what it prints.
#pragma once

#include <string>
#include <vector>

#include "builder/scenery_builder.h"

namespace testing_support {

struct ProgramResult {
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error (the tool never writes to it)
};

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

 private:
  std::string path_;
};

}  // namespace testing_support
