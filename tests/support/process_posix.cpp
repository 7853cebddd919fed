// Starting the programs on POSIX systems: fork and exec, the standard output
// into a pipe or a pseudo-terminal.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/program_runner.h"

namespace testing_support {

namespace {

// Reads to the end; a terminal's end shows as EIO once the program has gone.
std::string slurp(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

std::string first_line(int fd) {
  std::string text;
  char c;
  while (::read(fd, &c, 1) == 1) {
    text += c;
    if (c == '\n') break;
  }
  return text;
}

struct Launch {
  const char* program;
  const std::vector<std::string>* args;
  std::string shell_prefix;
  std::string folder;
  std::string err_path;
  int out_fd;         // the child's standard output
  int close_fd = -1;  // the parent's end, closed in the child
  bool terminal = false;
  bool unprivileged = false;
  int err_fd = -1;  // standard error, where not the file at err_path (a terminal, raw)
};

// A cross build's programs run under the emulator its tests run under.
std::vector<std::string> emulator_words() {
  std::vector<std::string> words;
  std::string all = SCNTURN_EMULATOR;  // its words, separated by spaces
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find(' ', at);
    if (end == std::string::npos) end = all.size();
    if (end > at) words.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

pid_t start(const Launch& l) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (l.terminal) {  // raw: the program's bytes arrive as it wrote them
    termios mode{};
    tcgetattr(l.out_fd, &mode);
    cfmakeraw(&mode);
    tcsetattr(l.out_fd, TCSANOW, &mode);
  }
  dup2(l.out_fd, 1);
  close(l.out_fd);
  if (l.close_fd >= 0) close(l.close_fd);
  if (l.err_fd >= 0) {
    termios mode{};
    tcgetattr(l.err_fd, &mode);
    cfmakeraw(&mode);
    tcsetattr(l.err_fd, TCSANOW, &mode);
  }
  int err = l.err_fd >= 0 ? l.err_fd : open(l.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  dup2(err, 2);
  int null_in = open("/dev/null", O_RDONLY);
  dup2(null_in, 0);
  if (chdir(l.folder.c_str()) != 0) _exit(127);
  if (l.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
  std::vector<std::string> emulator = emulator_words();
  std::vector<const char*> argv;
  if (l.shell_prefix.empty()) {
    for (const std::string& w : emulator) argv.push_back(w.c_str());
    argv.push_back(l.program);
    for (const std::string& a : *l.args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    execvp(argv[0], const_cast<char* const*>(argv.data()));
  } else {
    std::string script = l.shell_prefix + " exec";
    for (const std::string& w : emulator) script += " '" + w + "'";
    script += " \"$0\" \"$@\"";
    argv = {"/bin/sh", "-c", script.c_str(), l.program};
    for (const std::string& a : *l.args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    execv("/bin/sh", const_cast<char* const*>(argv.data()));
  }
  _exit(127);
}

int wait_for(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string take_file(const std::string& path) {
  std::ifstream e(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(e)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return text;
}

// Whether the user nobody can work in `folder` and start `program`: the
// folders above them may be closed to it.
bool reachable_unprivileged(const std::string& folder, const std::string& program) {
  pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
    _exit(access(folder.c_str(), W_OK | X_OK) == 0 && access(program.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A new pseudo-terminal: its master end into `master`, and the terminal end
// opened; -1 (errno set, `master` closed) where the machine gives none.
int open_terminal(int& master) {
  master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return -1;
  int terminal = -1;
  if (grantpt(master) == 0 && unlockpt(master) == 0) terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  if (terminal < 0) {
    int error = errno;
    close(master);
    master = -1;
    errno = error;
  }
  return terminal;
}

int terminal_or_throw(int& master) {
  int terminal = open_terminal(master);
  if (terminal < 0) throw std::runtime_error("no pseudo-terminal");
  return terminal;
}

}  // namespace

std::string pseudo_terminal_missing() {
  int master = -1;
  int terminal = open_terminal(master);
  if (terminal < 0) return std::string("no pseudo-terminal here (") + std::strerror(errno) + ")";
  close(terminal);
  close(master);
  return "";
}

static std::string err_path_of(const std::string& folder) { return folder + ".stderr"; }

// Runs `l` with its standard output into a pipe read to its end.
static ProgramResult run_into_pipe(Launch& l) {
  int out_pipe[2];
  if (pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
  l.out_fd = out_pipe[1];
  l.close_fd = out_pipe[0];
  pid_t pid = start(l);
  close(out_pipe[1]);
  ProgramResult result;
  result.out = slurp(out_pipe[0]);
  close(out_pipe[0]);
  result.exit_code = wait_for(pid);
  result.err = take_file(l.err_path);
  return result;
}

ProgramResult ScratchDir::run_program(const char* program, const std::vector<std::string>& args,
                                      const std::string& shell_prefix) const {
  Launch l{program, &args, shell_prefix, path_, err_path_of(path_), -1};
  return run_into_pipe(l);
}

ProgramResult ScratchDir::run_to(Output output, const std::vector<std::string>& args,
                                 const char* program) const {
  if (output == Output::kPipe) return run_program(program, args);
  ProgramResult result;
  Launch l{program, &args, "", path_, err_path_of(path_), -1};
  int ours = -1;
  if (output == Output::kErrorTerminal) {  // standard output into a file, read after
    l.err_fd = terminal_or_throw(ours);
    std::string out_path = path_ + ".stdout";
    l.out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    l.close_fd = ours;
    pid_t pid = start(l);
    close(l.out_fd);
    close(l.err_fd);
    result.err = slurp(ours);
    close(ours);
    result.exit_code = wait_for(pid);
    result.out = take_file(out_path);
    return result;
  }
  if (output == Output::kTerminal || output == Output::kSameTerminal) {
    l.out_fd = terminal_or_throw(ours);
    l.terminal = true;
    if (output == Output::kSameTerminal) l.err_fd = open(ptsname(ours), O_RDWR | O_NOCTTY);
  } else {
    int out_pipe[2];
    if (pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
    ours = out_pipe[0];
    l.out_fd = out_pipe[1];
  }
  l.close_fd = ours;
  pid_t pid = start(l);
  close(l.out_fd);
  if (l.err_fd >= 0) close(l.err_fd);
  result.out = output == Output::kFirstLineOnly ? first_line(ours) : slurp(ours);
  close(ours);
  result.exit_code = wait_for(pid);
  result.err = take_file(l.err_path);  // none where standard error is the terminal
  return result;
}

// As root, the program runs as "nobody" from a copy in a folder of its own
// that every user may enter: the build tree may lie in a folder that only
// root can enter (root's home folder, a mktemp -d folder).
ProgramResult ScratchDir::run_unprivileged(const std::vector<std::string>& args) const {
  Launch l{SCNTURN_PATH, &args, "", path_, err_path_of(path_), -1};
  l.unprivileged = true;
  if (geteuid() != 0) return run_into_pipe(l);
  chmod(path_.c_str(), 0777);
  std::string program_folder = path_ + ".program";
  std::string program = program_folder + "/scnturn";
  std::error_code error;
  std::filesystem::create_directory(program_folder, error);
  chmod(program_folder.c_str(), 0755);
  std::filesystem::copy_file(SCNTURN_PATH, program, std::filesystem::copy_options::overwrite_existing, error);
  chmod(program.c_str(), 0755);
  l.program = program.c_str();
  ProgramResult result;
  if (!reachable_unprivileged(path_, program)) {
    result.skipped = "the user nobody cannot reach " + path_ + " or " + program;
  } else {
    result = run_into_pipe(l);
  }
  std::filesystem::remove_all(program_folder, error);
  return result;
}

}  // namespace testing_support
