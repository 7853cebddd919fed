#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "run/platform.h"

namespace scnturn::platform {

namespace {

// The temporary output a signal must remove. A handler can reach nothing but
// process-wide state; it is written only while the three signals are blocked.
volatile sig_atomic_t temporary_active = 0;
char temporary_path[kPathRoom];

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_temporary_and_end(int signal_number) {
  // unlink and raise are async-signal-safe; SA_RESETHAND has restored the
  // default action, which the raised signal takes once the handler returns.
  if (temporary_active) unlink(temporary_path);
  raise(signal_number);
}

void block_cleanup_signals(bool block) {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kCleanupSignals) sigaddset(&set, s);
  sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

// Clearing the flag is one atomic store: a handler that still saw it set
// removes a name that is gone or was never ours to keep.
void forget_temporary() { temporary_active = 0; }

// A closed standard stream is reopened on /dev/null with the other direction,
// so that its writes (or reads) fail as they would have, and the run's own
// files never get its number.
void hold_closed_stream(int fd) {
  if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
  int stand_in = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
  if (stand_in >= 0 && stand_in != fd) {
    dup2(stand_in, fd);
    close(stand_in);
  }
}

size_t folder_length(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
}

}  // namespace

void prepare_process() {
  for (int fd = 0; fd <= 2; ++fd) hold_closed_stream(fd);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  for (int s : kCleanupSignals) {
    struct sigaction old {};
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = remove_temporary_and_end;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int other : kCleanupSignals) sigaddset(&action.sa_mask, other);
    sigaction(s, &action, nullptr);
  }
}

bool is_terminal(FILE* stream) { return isatty(fileno(stream)) == 1; }

const char* error_text(int error) { return std::strerror(error); }

InputRead read_input(const char* name, const char* output, uint8_t* buffer, size_t room) {
  InputRead result;
  int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  struct stat input {};
  struct stat existing {};
  if (fstat(fd, &input) == 0 && stat(output, &existing) == 0 && input.st_dev == existing.st_dev &&
      input.st_ino == existing.st_ino) {
    close(fd);
    result.same_file = true;
    return result;
  }
  while (result.length < room) {
    ssize_t n = read(fd, buffer + result.length, room - result.length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.error = errno;
      break;
    }
    if (n == 0) break;
    result.length += static_cast<size_t>(n);
  }
  close(fd);
  return result;
}

int create_temporary(const char* output, TemporaryFile& file) {
  struct stat existing {};
  if (stat(output, &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return EISDIR;
    // A rename would replace a file its owner has made read-only.
    if (access(output, W_OK) != 0) return errno;
  }
  size_t folder = folder_length(output);
  // ".scnturn-", the process number and the attempt fit in 40 characters.
  if (folder + 40 > kPathRoom) return ENAMETOOLONG;
  std::memcpy(file.path, output, folder);
  char* name = file.path + folder;
  const size_t name_room = kPathRoom - folder;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::snprintf(name, name_room, ".scnturn-%ld-%d.tmp", static_cast<long>(getpid()), attempt);
    block_cleanup_signals(true);
    file.fd = open(file.path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    int error = errno;
    if (file.fd >= 0) {
      std::memcpy(temporary_path, file.path, std::strlen(file.path) + 1);
      temporary_active = 1;
    }
    block_cleanup_signals(false);
    if (file.fd >= 0) return 0;
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

int write_temporary(TemporaryFile& file, const uint8_t* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(file.fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return 0;
}

int commit_temporary(TemporaryFile& file, const char* output) {
  int error = close(file.fd) == 0 ? 0 : errno;
  file.fd = -1;
  if (error == 0 && rename(file.path, output) != 0) error = errno;
  if (error != 0) unlink(file.path);
  forget_temporary();
  return error;
}

void discard_temporary(TemporaryFile& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  unlink(file.path);
  forget_temporary();
}

bool is_existing_file(const char* name) {
  struct stat st {};
  return stat(name, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool has_folder(const char* name) { return std::strchr(name, '/') != nullptr; }

bool find_other_case(const char* path, char* found, size_t room) {
  struct stat st {};
  if (lstat(path, &st) == 0) return false;
  size_t folder = folder_length(path);
  const char* name = path + folder;
  char folder_path[kPathRoom];
  if (folder + 2 > sizeof folder_path) return false;
  if (folder == 0) {
    std::memcpy(folder_path, ".", 2);
  } else {
    std::memcpy(folder_path, path, folder);
    folder_path[folder] = '\0';
  }
  DIR* dir = opendir(folder_path);
  if (dir == nullptr) return false;
  bool any = false;
  while (const dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, name) != 0) continue;
    size_t length = std::strlen(entry->d_name);
    if (folder + length + 1 > room) break;
    std::memcpy(found, path, folder);
    std::memcpy(found + folder, entry->d_name, length + 1);
    any = true;
    break;
  }
  closedir(dir);
  return any;
}

}  // namespace scnturn::platform
