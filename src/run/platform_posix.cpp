#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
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

// The temporary names a signal must remove, two slots for each thread that
// writes (its output's and its backup's link), the main thread's among them.
// A handler can reach nothing but process-wide state. A slot is taken before
// its name is made and stays "taking" until the name exists or failed to; a
// handler that comes meanwhile first says the run is ending, so that no slot
// is taken after, then waits for the slots being taken and removes the names
// of those in use: no name is made that it does not see.
enum SlotState : int { kFree, kTaking, kInUse };
constexpr int kSlots = 2 * (kTemporarySlots + 1);
std::atomic<int> slot_states[kSlots];
char temporary_paths[kSlots][kPathRoom];
std::atomic<bool> run_ending{false};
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

// The signals whose handlers remove the temporary output, once they are set;
// the threads that write block those from outside alone, so that a fault of
// their own still reaches its handler or a sanitizer's.
sigset_t cleanup_set, outside_set;

void fill_cleanup_sets() {
  sigemptyset(&outside_set);
  for (int s : kCleanupSignals) sigaddset(&outside_set, s);
#ifdef SIGRTMIN
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&outside_set, s);
#endif
  cleanup_set = outside_set;
  for (int s : kFaultSignals) sigaddset(&cleanup_set, s);
}

// Whether the system makes files without a name (see create_temporary); a
// test turns it off to reach the named form.
bool unnamed_files_allowed = true;
// Whether hard links are made (see use_no_links).
bool links_allowed = true;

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
  // A slot being taken belongs to another thread, inside one call that makes
  // a name: the wait is that call's.
  run_ending.store(true);
  for (int i = 0; i < kSlots; ++i) {
    int state = kTaking;
    while ((state = slot_states[i].load()) == kTaking) {
    }
    if (state == kInUse) unlink(temporary_paths[i]);
  }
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

// Blocks the cleanup signals in this thread; `before` gets the mask to put back.
void block_cleanup_signals(sigset_t& before) { pthread_sigmask(SIG_BLOCK, &cleanup_set, &before); }
void restore_signals(const sigset_t& before) { pthread_sigmask(SIG_SETMASK, &before, nullptr); }

// Freeing the slot is one atomic store: a handler that still saw it in use
// removes a name that is gone or was never ours to keep.
void forget_temporary(TemporaryFile& file) {
  if (file.slot >= 0) slot_states[file.slot].store(kFree);
  file.slot = -1;
}

// Takes a free slot for the file's path, before the name is made, the signals
// blocked: ECANCELED once a signal is ending the run. A thread beyond the
// slots' number leaves its name unknown to them (the run never starts so many).
int claim_slot(TemporaryFile& file) {
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slot_states[i].compare_exchange_strong(expected, kTaking)) continue;
    if (run_ending.load()) {
      slot_states[i].store(kFree);
      return ECANCELED;
    }
    std::memcpy(temporary_paths[i], file.path, std::strlen(file.path) + 1);
    file.slot = i;
    return 0;
  }
  return run_ending.load() ? ECANCELED : 0;
}

// The slot in use once its name was made, else free again.
void settle_slot(TemporaryFile& file, bool made) {
  if (file.slot < 0) return;
  slot_states[file.slot].store(made ? kInUse : kFree);
  if (!made) file.slot = -1;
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
  fill_cleanup_sets();
  struct sigaction action {};
  action.sa_handler = remove_temporary_and_end;
  action.sa_flags = SA_RESETHAND;
  action.sa_mask = cleanup_set;
  // Blocked meanwhile: an ignored signal that comes while its handler is
  // briefly set waits, and is dropped once it is ignored again.
  sigset_t before;
  block_cleanup_signals(before);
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
  restore_signals(before);
}

namespace {
sigset_t mask_before_hold;  // the starting thread's, put back after
}  // namespace

void hold_signals(bool hold) {
  if (hold) {
    pthread_sigmask(SIG_BLOCK, &outside_set, &mask_before_hold);
  } else {
    pthread_sigmask(SIG_SETMASK, &mask_before_hold, nullptr);
  }
}

void use_named_temporary_files(bool named) { unnamed_files_allowed = !named; }

void use_no_links(bool none) { links_allowed = !none; }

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
// `make_name(file)` makes a name (0 or an errno value), named for the signal
// handlers before it is made, the signals blocked meanwhile.
template <typename MakeName>
int take_free_name(TemporaryFile& file, MakeName make_name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name_temporary(file, attempt);
    sigset_t before;
    block_cleanup_signals(before);
    int error = claim_slot(file);
    if (error == 0) {
      error = make_name(file);
      settle_slot(file, error == 0);
    }
    restore_signals(before);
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
// file has taken the name meanwhile. Under kKeep it is tried whatever was
// there, and a name taken (EEXIST) ends the commit.
// A close that fails (a file system that writes late) takes the name back.
bool link_to_output(TemporaryFile& file, const char* output, Placing placing, int& error) {
  if (!file.unnamed || (!file.output_absent && placing != Placing::kKeep)) return false;
  char proc_path[64];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", file.fd);
  SystemName name(output);
  if (linkat(AT_FDCWD, proc_path, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    if (errno != EEXIST || placing != Placing::kKeep) return false;
    error = EEXIST;
    close(file.fd);
  } else {
    error = close(file.fd) == 0 ? 0 : errno;
    if (error != 0) unlink(name.c_str());
  }
  file.fd = -1;
  return true;
}

// A hard link, 0 or the error; EPERM, as FAT says it, where a test asks for none.
int make_link(const char* from, const char* to) {
  if (!links_allowed) return EPERM;
  return link(from, to) == 0 ? 0 : errno;
}

// Whether a link failed because the file system makes none.
bool no_links_here(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

// The whole file put at `output` only where nothing has that name: a link,
// which fails where a file has it, then its temporary name dropped. A file
// system without links has a rename that refuses to replace, on Linux; where
// neither is, the output is not written, rather than replacing a file.
int place_new(const char* temporary, const char* output) {
  int error = make_link(temporary, output);
  if (error == 0) {
    unlink(temporary);
    return 0;
  }
#if defined(__linux__) && defined(RENAME_NOREPLACE) && !defined(__EMSCRIPTEN__)
  if (no_links_here(error))
    error = renameat2(AT_FDCWD, temporary, AT_FDCWD, output, RENAME_NOREPLACE) == 0 ? 0 : errno;
#elif defined(__EMSCRIPTEN__)
  // The runtime's file system is the run's alone, and makes no links.
  struct stat st {};
  if (no_links_here(error))
    error = lstat(output, &st) == 0 ? EEXIST : rename(temporary, output) == 0 ? 0 : errno;
#endif
  return error;
}

// The output as it is, kept as NAME~: linked to a temporary name beside it
// (copied where the file system makes no links), which is then renamed over
// an earlier backup. 0 where nothing has the output's name.
int keep_backup(const char* output, const TemporaryFile& beside) {
  SystemName name(output);
  std::string backup = std::string(output) + "~";
  SystemName backup_name(backup.c_str());
  struct stat st {};
  struct stat kept_st {};
  if (lstat(name.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  // A backup that is another name of the output already (a run cut between
  // the link and the rename) holds it; a rename between two names of one
  // file would do nothing and leave the link's name behind.
  if (lstat(backup_name.c_str(), &kept_st) == 0 && kept_st.st_dev == st.st_dev && kept_st.st_ino == st.st_ino)
    return 0;
  TemporaryFile kept;
  kept.folder_length = beside.folder_length;
  std::memcpy(kept.path, beside.path, beside.folder_length);
  int error = take_free_name(
      kept, [&](TemporaryFile& f) { return make_link(name.c_str(), SystemName(f.path).c_str()); });
  if (no_links_here(error)) {
    kept.fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    error = kept.fd >= 0 ? copy_to_named(kept) : errno;
    if (kept.fd >= 0 && close(kept.fd) != 0 && error == 0) error = errno;
  }
  if (error == ENOENT) return 0;  // gone meanwhile: nothing to keep
  if (error == 0 && rename(SystemName(kept.path).c_str(), backup_name.c_str()) != 0) error = errno;
  if (error != 0 && kept.slot >= 0) unlink(SystemName(kept.path).c_str());
  forget_temporary(kept);
  return error;
}

// The closed, named file put in place as `placing` says.
int place(TemporaryFile& file, const char* output, Placing placing) {
  SystemName temporary(file.path);
  SystemName name(output);
  if (placing == Placing::kKeep) return place_new(temporary.c_str(), name.c_str());
  if (placing == Placing::kBackUp) {
    if (int error = keep_backup(output, file)) {
      file.backup_failed = true;
      return error;
    }
  }
  return rename(temporary.c_str(), name.c_str()) == 0 ? 0 : errno;
}

}  // namespace

int commit_temporary(TemporaryFile& file, const char* output, Placing placing) {
  int error = 0;
  if (link_to_output(file, output, placing, error)) return error;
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
  if (error == 0) error = place(file, output, placing);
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
