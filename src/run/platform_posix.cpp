#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "run/platform.h"

namespace scnturn::platform {

namespace {

// The temporary outputs a signal must remove, one slot for each thread that
// writes one. A handler can reach nothing but process-wide state: a slot's
// name is written while its state says it is being taken, and the handler
// removes only the names of slots in use.
enum SlotState : int { kFree, kTaking, kInUse };
std::atomic<int> slot_states[kTemporarySlots];
char temporary_paths[kTemporarySlots][kPathRoom];
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots");

// Every signal that comes from outside and ends the process by default. Not
// the faults (a crash is reported as it is, by the sanitizers too), and not
// SIGPIPE and SIGXFSZ, which the run ignores so that a write fails instead.
constexpr int kCleanupSignals[] = {
    SIGHUP,    SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// The signals of a fault. Sent from outside (kill -SEGV) they end the run as
// the signals above do; raised by a fault of the program's own they go on to
// the action the process had (the default with its core, or a sanitizer's
// report), which is kept here.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
struct sigaction fault_actions[sizeof kFaultSignals / sizeof kFaultSignals[0]];

// The signals whose handlers remove the temporary output, once they are set.
sigset_t cleanup_set;

void fill_cleanup_set(sigset_t* set) {
  sigemptyset(set);
  for (int s : kCleanupSignals) sigaddset(set, s);
  for (int s : kFaultSignals) sigaddset(set, s);
#ifdef SIGRTMIN
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(set, s);
#endif
}

// Whether the system makes files without a name (see create_temporary); a
// test turns it off to reach the named form.
bool unnamed_files_allowed = true;

// Sets the handler for one signal, unless the process was started with it
// ignored (nohup): one call that swaps the action, and a second only to put
// an ignored one back.
void handle_signal(int signal_number, const struct sigaction& action) {
  struct sigaction old {};
  if (sigaction(signal_number, &action, &old) == 0 && old.sa_handler == SIG_IGN)
    sigaction(signal_number, &old, nullptr);
}

extern "C" void remove_temporary_and_end(int signal_number) {
  // unlink and raise are async-signal-safe; SA_RESETHAND has restored the
  // default action, which the raised signal takes once the handler returns.
  for (int i = 0; i < kTemporarySlots; ++i)
    if (slot_states[i].load() == kInUse) unlink(temporary_paths[i]);
  raise(signal_number);
}

// A fault's signal: from another process, as above; else the program's own
// fault, handed to the action it had before. A fault of the hardware happens
// again when the handler returns; one the program raised (abort) is raised
// again, and waits until then.
extern "C" void remove_temporary_on_outside_fault(int signal_number, siginfo_t* info, void*) {
  bool from_outside =
      info != nullptr && (info->si_code == SI_USER || info->si_code == SI_QUEUE) && info->si_pid != getpid();
  if (from_outside) {
    remove_temporary_and_end(signal_number);
    return;
  }
  for (size_t i = 0; i < sizeof kFaultSignals / sizeof kFaultSignals[0]; ++i)
    if (kFaultSignals[i] == signal_number) sigaction(signal_number, &fault_actions[i], nullptr);
  if (info == nullptr || info->si_code <= 0) raise(signal_number);
}

void block_cleanup_signals(bool block) {
  sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &cleanup_set, nullptr);
}

// Freeing the slot is one atomic store: a handler that still saw it in use
// removes a name that is gone or was never ours to keep.
void forget_temporary(TemporaryFile& file) {
  if (file.slot >= 0) slot_states[file.slot].store(kFree);
  file.slot = -1;
}

// Names the file's path for the signal handlers, in a free slot, while the
// signals are blocked; a thread beyond the slots' number leaves its name
// unnamed to them (the run never starts so many).
void remember_temporary(TemporaryFile& file) {
  for (int i = 0; i < kTemporarySlots; ++i) {
    int expected = kFree;
    if (!slot_states[i].compare_exchange_strong(expected, kTaking)) continue;
    std::memcpy(temporary_paths[i], file.path, std::strlen(file.path) + 1);
    slot_states[i].store(kInUse);
    file.slot = i;
    return;
  }
}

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

// A name as the system's calls take it. The WebAssembly runtime's file system
// reads a name as UTF-8, and a byte that is no part of a UTF-8 character
// would be lost: there each byte 0x80 to 0xFF, and '%' itself, goes as "%HH",
// as the JavaScript interface lays the run's files out and reads them back.
// Elsewhere the name goes as it stands.
class SystemName {
 public:
  explicit SystemName(const char* name) {
#ifdef __EMSCRIPTEN__
    static constexpr char kHex[] = "0123456789ABCDEF";
    size_t n = 0;
    for (const char* p = name; *p != '\0' && n + 4 <= sizeof room_; ++p) {
      auto c = static_cast<unsigned char>(*p);
      if (c >= 0x80 || c == '%') {
        room_[n++] = '%';
        room_[n++] = kHex[c >> 4];
        room_[n++] = kHex[c & 15];
      } else {
        room_[n++] = static_cast<char>(c);
      }
    }
    room_[n] = '\0';
    text_ = room_;
#else
    text_ = name;
#endif
  }
  const char* c_str() const { return text_; }

 private:
#ifdef __EMSCRIPTEN__
  char room_[3 * kPathRoom + 1];
#endif
  const char* text_;
};

// A name the system listed, as the program knows it: "%HH" read back as its
// byte in the WebAssembly runtime, as it stands elsewhere.
void program_name(const char* listed, char* out, size_t room) {
  size_t n = 0;
  for (const char* p = listed; *p != '\0' && n + 1 < room; ++p) {
#ifdef __EMSCRIPTEN__
    auto hex = [](char c) {
      return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    if (*p == '%' && hex(p[1]) >= 0 && hex(p[2]) >= 0) {
      out[n++] = static_cast<char>(hex(p[1]) << 4 | hex(p[2]));
      p += 2;
      continue;
    }
#endif
    out[n++] = *p;
  }
  out[n] = '\0';
}

}  // namespace

size_t folder_length(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
}

void prepare_process() {
  for (int fd = 0; fd <= 2; ++fd) hold_closed_stream(fd);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  fill_cleanup_set(&cleanup_set);
  struct sigaction action {};
  action.sa_handler = remove_temporary_and_end;
  action.sa_flags = SA_RESETHAND;
  action.sa_mask = cleanup_set;
  // Blocked meanwhile: an ignored signal that comes while its handler is
  // briefly set waits, and is dropped once it is ignored again.
  block_cleanup_signals(true);
  for (int s : kCleanupSignals) handle_signal(s, action);
#ifdef SIGRTMIN
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) handle_signal(s, action);
#endif
  struct sigaction fault {};
  fault.sa_sigaction = remove_temporary_on_outside_fault;
  fault.sa_flags = SA_SIGINFO | SA_RESETHAND;
  fault.sa_mask = cleanup_set;
  for (size_t i = 0; i < sizeof kFaultSignals / sizeof kFaultSignals[0]; ++i) {
    if (sigaction(kFaultSignals[i], &fault, &fault_actions[i]) == 0 && fault_actions[i].sa_handler == SIG_IGN)
      sigaction(kFaultSignals[i], &fault_actions[i], nullptr);
  }
  block_cleanup_signals(false);
}

void use_named_temporary_files(bool named) { unnamed_files_allowed = !named; }

// Arguments are bytes, passed as they are.
int changed_argument(int, const char* const*) { return 0; }

// Every byte but '/' and NUL is a name's own: a ':' is a character like any other.
int check_output_name(const char*) { return 0; }

bool is_terminal(FILE* stream) { return isatty(fileno(stream)) == 1; }

bool same_terminal(FILE* a, FILE* b) {
  struct stat sa {};
  struct stat sb {};
  return is_terminal(a) && is_terminal(b) && fstat(fileno(a), &sa) == 0 && fstat(fileno(b), &sb) == 0 &&
         sa.st_rdev == sb.st_rdev;
}

bool shell_is_command_prompt() { return false; }

const char* error_text(int error) {
  if (error == kNotRegular) return "not a regular file";
  return std::strerror(error);
}

InputRead read_input(const char* name, const char* output, uint8_t* buffer, size_t room, bool regular_only) {
  InputRead result;
  int fd = open(SystemName(name).c_str(), O_RDONLY | O_CLOEXEC | (regular_only ? O_NONBLOCK : 0));
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  struct stat input {};
  struct stat existing {};
  bool known = fstat(fd, &input) == 0;
  if (regular_only && (!known || !S_ISREG(input.st_mode))) {
    close(fd);
    result.error = S_ISDIR(input.st_mode) ? EISDIR : kNotRegular;
    return result;
  }
  if (known && stat(SystemName(output).c_str(), &existing) == 0 && input.st_dev == existing.st_dev &&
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

namespace {

#if defined(__linux__) && defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
// Linux makes a file without a name, which nothing can leave behind, and
// gives it one at the commit through its entry in /proc.
constexpr bool kUnnamedFiles = true;
constexpr int kUnnamedFlag = O_TMPFILE;
#else
constexpr bool kUnnamedFiles = false;
constexpr int kUnnamedFlag = 0;
#endif

// The file's temporary name beside the output for `attempt`.
void name_temporary(TemporaryFile& file, int attempt) {
  char* name = file.path + file.folder_length;
  std::snprintf(name, kPathRoom - file.folder_length, ".scnturn-%ld-%d.tmp", static_cast<long>(getpid()),
                attempt);
}

// Gives the file the first free temporary name beside the output, as
// `make_name(file)` makes a name (0 or an errno value), and names it for the
// signal handlers, the signals blocked meanwhile.
template <typename MakeName>
int take_free_name(TemporaryFile& file, MakeName make_name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name_temporary(file, attempt);
    block_cleanup_signals(true);
    int error = make_name(file);
    if (error == 0) remember_temporary(file);
    block_cleanup_signals(false);
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

// Gives the unnamed file its temporary name.
int link_unnamed(TemporaryFile& file) {
  char proc_path[64];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", file.fd);
  return take_free_name(file, [&](TemporaryFile& f) {
    return linkat(AT_FDCWD, proc_path, AT_FDCWD, f.path, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
  });
}

// Makes the named temporary file beside the output.
int create_named(TemporaryFile& file) {
  return take_free_name(file, [](TemporaryFile& f) {
    f.fd = open(SystemName(f.path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return f.fd >= 0 ? 0 : errno;
  });
}

// Where the system makes the unnamed file but will not link it in (a /proc
// that refuses it), its bytes move to a named temporary file.
int copy_to_named(TemporaryFile& file) {
  int unnamed = file.fd;
  int error = create_named(file);
  uint8_t block[4096];
  for (off_t at = 0; error == 0;) {
    ssize_t n = pread(unnamed, block, sizeof block, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    error = write_temporary(file, block, static_cast<size_t>(n));
    at += n;
  }
  close(unnamed);
  return error;
}

}  // namespace

int create_temporary(const char* output, TemporaryFile& file) {
  struct stat existing {};
  SystemName system_output(output);
  file.output_absent = false;
  if (lstat(system_output.c_str(), &existing) != 0) {
    file.output_absent = errno == ENOENT;
  } else if (stat(system_output.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return EISDIR;
    // A rename would replace a file its owner has made read-only.
    if (access(system_output.c_str(), W_OK) != 0) return errno;
  }
  size_t folder = folder_length(output);
  // ".scnturn-", the process number and the attempt fit in 40 characters.
  if (folder + 40 > kPathRoom) return ENAMETOOLONG;
  std::memcpy(file.path, output, folder);
  file.folder_length = folder;
  file.unnamed = false;
  if (kUnnamedFiles && unnamed_files_allowed && access("/proc/self/fd", X_OK) == 0) {
    std::memcpy(file.path + folder, ".", 2);
    file.fd = open(file.path, kUnnamedFlag | O_RDWR | O_CLOEXEC, 0666);
    if (file.fd >= 0) {
      file.unnamed = true;
      return 0;
    }
    // A file system without unnamed files: the named form below.
  }
  return create_named(file);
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

namespace {

// Where nothing had the output's name, the unnamed file takes it at once:
// the link is made whole or not at all, as a rename is, and fails where a
// file has taken the name meanwhile.
// A close that fails (a file system that writes late) takes the name back.
bool link_to_output(TemporaryFile& file, const char* output, int& error) {
  if (!file.unnamed || !file.output_absent) return false;
  char proc_path[64];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", file.fd);
  SystemName name(output);
  if (linkat(AT_FDCWD, proc_path, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) return false;
  error = close(file.fd) == 0 ? 0 : errno;
  file.fd = -1;
  if (error != 0) unlink(name.c_str());
  return true;
}

}  // namespace

int commit_temporary(TemporaryFile& file, const char* output) {
  int error = 0;
  if (link_to_output(file, output, error)) return error;
  if (file.unnamed && link_unnamed(file) != 0) {
    file.unnamed = false;
    error = copy_to_named(file);
    if (file.fd < 0) {  // no named file was made either: nothing is left to remove
      forget_temporary(file);
      return error;
    }
  }
  if (file.fd >= 0 && close(file.fd) != 0 && error == 0) error = errno;
  file.fd = -1;
  if (error == 0 && rename(SystemName(file.path).c_str(), SystemName(output).c_str()) != 0) error = errno;
  if (error != 0) unlink(SystemName(file.path).c_str());
  forget_temporary(file);
  return error;
}

void discard_temporary(TemporaryFile& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  if (!file.unnamed) unlink(SystemName(file.path).c_str());
  forget_temporary(file);
}

bool is_existing_file(const char* name) {
  struct stat st {};
  return stat(SystemName(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool has_folder(const char* name) { return std::strchr(name, '/') != nullptr; }

char separator_for(const char*) { return '/'; }

bool is_folder(const char* path) {
  struct stat st {};
  return stat(SystemName(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool same_file(const char* a, const char* b) {
  struct stat first {};
  struct stat second {};
  return stat(SystemName(a).c_str(), &first) == 0 && stat(SystemName(b).c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

int check_replaceable(const char* path) {
  struct stat st {};
  if (lstat(SystemName(path).c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  return S_ISREG(st.st_mode) ? 0 : kNotRegular;
}

int list_folder(const char* path, FolderEntries& entries) {
  entries = {};
  DIR* dir = opendir(SystemName(path).c_str());
  if (dir == nullptr) return errno;
  std::string folder = path;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  while (const dirent* entry = readdir(dir)) {
    char listed[kPathRoom];
    program_name(entry->d_name, listed, sizeof listed);
    if (std::strcmp(listed, ".") == 0 || std::strcmp(listed, "..") == 0) continue;
    // The entry as a link leads: a link to a scenery file is one.
    std::string path_of_entry = folder + listed;
    SystemName name(path_of_entry.c_str());
    struct stat st {};
    bool found = stat(name.c_str(), &st) == 0;
    if (found && S_ISREG(st.st_mode)) {
      entries.names.emplace_back(listed);
    } else if (!found || !S_ISDIR(st.st_mode)) {
      entries.others.emplace_back(listed);
    } else {
      struct stat own {};
      bool link = lstat(name.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
      (link ? entries.folder_links : entries.folders).emplace_back(listed);
    }
  }
  closedir(dir);
  for (auto* list : {&entries.names, &entries.others, &entries.folders, &entries.folder_links})
    std::sort(list->begin(), list->end());
  return 0;
}

bool file_identity(const char* path, FileIdentity& identity) {
  struct stat st {};
  if (stat(SystemName(path).c_str(), &st) != 0) return false;
  identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return true;
}

int back_up(const char* path) {
  SystemName name(path);
  struct stat st {};
  if (lstat(name.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  std::string backup = std::string(path) + "~";
  return rename(name.c_str(), SystemName(backup.c_str()).c_str()) == 0 ? 0 : errno;
}

int make_folders(const char* path) {
  std::string made;
  for (const char* p = path;; ++p) {
    if ((*p == '/' || *p == '\0') && !made.empty() && made != "/") {
      if (mkdir(SystemName(made.c_str()).c_str(), 0777) != 0 && errno != EEXIST) return errno;
      if (!is_folder(made.c_str())) return ENOTDIR;
    }
    if (*p == '\0') return 0;
    made += *p;
  }
}

bool expand_pattern(const char*, std::vector<std::string>&) { return false; }

bool find_other_case(const char* path, char* found, size_t room) {
  struct stat st {};
  if (lstat(SystemName(path).c_str(), &st) == 0) return false;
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
  DIR* dir = opendir(SystemName(folder_path).c_str());
  if (dir == nullptr) return false;
  bool any = false;
  while (const dirent* entry = readdir(dir)) {
    char listed[kPathRoom];
    program_name(entry->d_name, listed, sizeof listed);
    if (strcasecmp(listed, name) != 0) continue;
    size_t length = std::strlen(listed);
    if (folder + length + 1 > room) break;
    std::memcpy(found, path, folder);
    std::memcpy(found + folder, listed, length + 1);
    any = true;
    break;
  }
  closedir(dir);
  return any;
}

}  // namespace scnturn::platform
