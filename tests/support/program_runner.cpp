#include "support/program_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

ScratchDir::ScratchDir() {
  std::string pattern =
      (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/scnturn-test-XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::string command = "rm -rf '" + path_ + "'";
  (void)std::system(command.c_str());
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
  struct stat st {};
  return lstat((path_ + "/" + name).c_str(), &st) == 0;
}

std::vector<std::string> ScratchDir::files() const {
  std::vector<std::string> names;
  if (DIR* d = opendir(path_.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

static std::string slurp(int fd) {
  std::string text;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}

ProgramResult ScratchDir::run(const std::vector<std::string>& args, const std::string& shell_prefix) const {
  return run_program(SCNTURN_PATH, args, shell_prefix);
}

ProgramResult ScratchDir::run_program(const char* program, const std::vector<std::string>& args,
                                      const std::string& shell_prefix) const {
  std::string err_path = path_ + "/../" + path_.substr(path_.rfind('/') + 1) + ".stderr";
  int out_pipe[2];
  if (pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    close(out_pipe[0]);
    close(out_pipe[1]);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, 2);
    int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, 0);
    if (chdir(path_.c_str()) != 0) _exit(127);
    std::vector<const char*> argv;
    if (shell_prefix.empty()) {
      argv.push_back(program);
      for (const std::string& a : args) argv.push_back(a.c_str());
      argv.push_back(nullptr);
      execv(program, const_cast<char* const*>(argv.data()));
    } else {
      std::string script = shell_prefix + " exec \"$0\" \"$@\"";
      argv = {"/bin/sh", "-c", script.c_str(), program};
      for (const std::string& a : args) argv.push_back(a.c_str());
      argv.push_back(nullptr);
      execv("/bin/sh", const_cast<char* const*>(argv.data()));
    }
    _exit(127);
  }
  close(out_pipe[1]);
  ProgramResult result;
  result.out = slurp(out_pipe[0]);
  close(out_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream e(err_path, std::ios::binary);
  result.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
  std::remove(err_path.c_str());
  return result;
}

}  // namespace testing_support
