// The platform layer on Windows (MinGW-w64): binary files and a binary
// standard output, the same-file test by volume serial number and file index,
// the output replaced in one step with MoveFileEx, and Ctrl-C or a closed
// console removing a temporary output, as the signals do elsewhere.
//
// Names travel as UTF-8: the programs' manifest sets the process's code page
// to UTF-8 (Windows 10 1903 and later), so argv holds the UTF-8 bytes of the
// command line and every ...A call of the system reads its names as UTF-8.
// On an older system the code page stays the system's own; an argument that
// it could not hold is refused instead of being read as a look-alike.
#include "run/platform_windows.h"

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "run/platform.h"

namespace scnturn::platform {

namespace {

// The temporary names the console handler must remove, two slots for each
// thread that writes (its output's and its backup's link). The handler runs
// on a thread of its own while the others go on: a slot is taken before its
// name is made and stays "taking" until the name exists or failed to, and the
// handler first says the run is ending, so that no slot is taken after, then
// waits for the slots being taken and removes the names of those in use.
enum SlotState : LONG { kFree, kTaking, kInUse };
constexpr int kSlots = 2 * (kTemporarySlots + 1);
volatile LONG slot_states[kSlots];
char temporary_paths[kSlots][kPathRoom];
volatile LONG run_ending = 0;

LONG state_of(int slot) { return InterlockedCompareExchange(&slot_states[slot], kFree, kFree); }

// ECANCELED once the run is ending; a thread beyond the slots' number leaves
// its name unknown to the handler (the run never starts so many).
int claim_slot(TemporaryFile& file) {
  for (int i = 0; i < kSlots; ++i) {
    if (InterlockedCompareExchange(&slot_states[i], kTaking, kFree) != kFree) continue;
    if (InterlockedCompareExchange(&run_ending, 1, 1) != 0) {
      InterlockedExchange(&slot_states[i], kFree);
      return ECANCELED;
    }
    std::memcpy(temporary_paths[i], file.path, std::strlen(file.path) + 1);
    file.slot = i;
    return 0;
  }
  return InterlockedCompareExchange(&run_ending, 1, 1) != 0 ? ECANCELED : 0;
}

void settle_slot(TemporaryFile& file, bool made) {
  if (file.slot < 0) return;
  InterlockedExchange(&slot_states[file.slot], made ? kInUse : kFree);
  if (!made) file.slot = -1;
}

void forget_temporary(TemporaryFile& file) {
  if (file.slot >= 0) InterlockedExchange(&slot_states[file.slot], kFree);
  file.slot = -1;
}

BOOL WINAPI remove_temporary_and_end(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The file is open with delete sharing, so it can go while it is written.
      InterlockedExchange(&run_ending, 1);
      for (int i = 0; i < kSlots; ++i) {
        LONG state = kTaking;
        while ((state = state_of(i)) == kTaking) Sleep(0);
        if (state == kInUse) DeleteFileA(temporary_paths[i]);
      }
      return FALSE;  // the next handler, the default one, ends the process
    default:
      return FALSE;
  }
}

}  // namespace

size_t folder_length(const char* path) {
  size_t n = 0;
  for (size_t i = 0; path[i] != '\0'; ++i) {
    if (path[i] == '/' || path[i] == '\\' || (i == 1 && path[i] == ':')) n = i + 1;
  }
  return n;
}

namespace {

int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    default:
      return EIO;
  }
}

// The console's output code page when the run started, restored at its end.
UINT console_code_page = 0;

void restore_console_code_page() {
  if (console_code_page != 0) SetConsoleOutputCP(console_code_page);
}

// Which file a name leads to: its volume and its index there.
bool identity(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
  return GetFileInformationByHandle(h, &info) != 0;
}

// Whether the two names open one file, each opened with `flags`.
bool one_file(const char* a, const char* b, DWORD flags) {
  auto open_existing = [flags](const char* name) {
    return CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, flags, nullptr);
  };
  HANDLE first = open_existing(a);
  if (first == INVALID_HANDLE_VALUE) return false;
  HANDLE second = open_existing(b);
  bool same = false;
  if (second != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    same = identity(first, x) && identity(second, y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
    CloseHandle(second);
  }
  CloseHandle(first);
  return same;
}

}  // namespace

void prepare_process() {
  // A closed standard stream is held by the null device, opened the other
  // way, so that its writes fail and no file of the run takes its number.
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) != -1) continue;
    int stand_in = _open("NUL", fd == 0 ? _O_WRONLY : _O_RDONLY);
    if (stand_in >= 0 && stand_in != fd) {
      _dup2(stand_in, fd);
      _close(stand_in);
    }
  }
  // The listing's lines end in LF, as the format's tool wrote them.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleCtrlHandler(remove_temporary_and_end, TRUE);
  // Names in the listing are UTF-8, as the program reads them.
  UINT code_page = GetConsoleOutputCP();
  if (code_page != 0 && code_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
    console_code_page = code_page;
    std::atexit(restore_console_code_page);
  }
}

int first_changed_argument(unsigned code_page, int argc, const char* const* argv, int wide_count,
                           const wchar_t* const* wide) {
  if (code_page == CP_UTF8 || wide_count != argc) return 0;
  for (int i = 1; i < argc; ++i) {
    char back[4 * kPathRoom];
    BOOL lossy = FALSE;
    // UTF-7 and UTF-8 take no default character; every other code page says
    // whether it had to use one.
    int n =
        WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide[i], -1, back, sizeof back, nullptr, &lossy);
    if (n == 0 || lossy || std::strcmp(back, argv[i]) != 0) return i;
  }
  return 0;
}

int changed_argument(int argc, const char* const* argv) {
  UINT code_page = GetACP();
  if (code_page == CP_UTF8) return 0;
  int wide_count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &wide_count);
  if (wide == nullptr) return 0;
  int changed = first_changed_argument(code_page, argc, argv, wide_count, wide);
  LocalFree(wide);
  return changed;
}

// Whether a name is whole UTF-8, as every name is under the UTF-8 code page
// but one whose 7-character cut fell inside a character.
static bool is_whole_utf8(const char* name) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0) != 0;
}

// Why a name cannot be opened as the file it says, or 0.
static int name_fault(const char* name) {
  if (is_device_name(name)) return kDeviceName;
  if (GetACP() == CP_UTF8 && !is_whole_utf8(name)) return kCutCharacter;
  return 0;
}

bool is_device_name(const char* path) {
  const char* name = path + folder_length(path);
  size_t length = std::strcspn(name, ".:");
  // Windows drops blanks before the extension: "NUL .txt" is the device too.
  while (length > 0 && name[length - 1] == ' ') --length;
  char base[5] = {};
  if (length < 3 || length > 4) return false;
  for (size_t i = 0; i < length; ++i) {
    char c = name[i];
    base[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  static constexpr const char* kDevices[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* device : kDevices)
    if (std::strcmp(base, device) == 0) return true;
  return length == 4 && (std::strncmp(base, "COM", 3) == 0 || std::strncmp(base, "LPT", 3) == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

bool is_terminal(FILE* stream) { return _isatty(_fileno(stream)) != 0; }

// A process has one console: two streams that both write to a console write
// to the same one. (NUL is a character device too, and no console.)
bool same_terminal(FILE* a, FILE* b) {
  DWORD mode = 0;
  auto console = [&mode](FILE* s) {
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(s))), &mode) != 0;
  };
  return console(a) && console(b);
}

bool shell_is_command_prompt() { return true; }

const char* error_text(int error) {
  if (error == kDeviceName) return "Windows reserves the name for a device";
  if (error == kCutCharacter) return "the cut to 7+3 characters falls inside a character";
  if (error == kNotRegular) return "not a regular file";
  if (error == kStreamName) return "a ':' in a file's name makes it a hidden stream of another file";
  return std::strerror(error);
}

InputRead read_input(const char* name, const char* output, uint8_t* buffer, size_t room, bool regular_only) {
  InputRead result;
  // A device would be read as a file (CON, NUL) or never answer (AUX); a
  // name cut inside a character would open another file.
  if (int fault = name_fault(name)) {
    result.error = fault;
    return result;
  }
  HANDLE in = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // A folder opens only with backup semantics: say what it is.
    DWORD attributes = GetFileAttributesA(name);
    result.error = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                       ? EISDIR
                       : errno_of(error);
    return result;
  }
  // A pipe or a character device is no file of scenery, and a read of it may wait for ever.
  if (regular_only && GetFileType(in) != FILE_TYPE_DISK) {
    CloseHandle(in);
    result.error = kNotRegular;
    return result;
  }
  HANDLE out = CreateFileA(output, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    bool same = identity(in, a) && identity(out, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(out);
    if (same) {
      CloseHandle(in);
      result.same_file = true;
      return result;
    }
  }
  while (result.length < room) {
    DWORD want = static_cast<DWORD>(room - result.length > 1u << 20 ? 1u << 20 : room - result.length);
    DWORD got = 0;
    if (!ReadFile(in, buffer + result.length, want, &got, nullptr)) {
      result.error = errno_of(GetLastError());
      break;
    }
    if (got == 0) break;
    result.length += got;
  }
  CloseHandle(in);
  return result;
}

int check_output_name(const char* name) {
  return std::strchr(name + folder_length(name), ':') != nullptr ? kStreamName : 0;
}

namespace {

// Gives the file the first free temporary name beside the output (its
// folder already at the start of `path`), as `make_name(path)` makes a name
// (0 or an errno value), named for the console handler before it is made.
template <typename MakeName>
int take_free_name(TemporaryFile& file, MakeName make_name) {
  char* name = file.path + file.folder_length;
  const size_t name_room = kPathRoom - file.folder_length;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::snprintf(name, name_room, ".scnturn-%ld-%d.tmp", static_cast<long>(_getpid()), attempt);
    int error = claim_slot(file);
    if (error == 0) {
      error = make_name(file.path);
      settle_slot(file, error == 0);
    }
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

}  // namespace

int create_temporary(const char* output, TemporaryFile& file) {
  if (int fault = name_fault(output)) return fault;
  if (int fault = check_output_name(output)) return fault;
  DWORD attributes = GetFileAttributesA(output);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
    // A rename would replace a file its owner has made read-only.
    if (attributes & FILE_ATTRIBUTE_READONLY) return EACCES;
  }
  size_t folder = folder_length(output);
  if (folder + 40 > kPathRoom) return ENAMETOOLONG;
  std::memcpy(file.path, output, folder);
  file.folder_length = folder;
  HANDLE h = INVALID_HANDLE_VALUE;
  int error = take_free_name(file, [&](const char* path) {
    // Delete sharing lets the console handler remove the file while it is
    // open; it goes when the process ends.
    h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h != INVALID_HANDLE_VALUE ? 0 : errno_of(GetLastError());
  });
  if (error != 0) return error;
  file.fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (file.fd < 0) {
    CloseHandle(h);
    DeleteFileA(file.path);
    forget_temporary(file);
    return EMFILE;
  }
  return 0;
}

int write_temporary(TemporaryFile& file, const uint8_t* data, size_t length) {
  while (length > 0) {
    unsigned chunk = length > (1u << 20) ? 1u << 20 : static_cast<unsigned>(length);
    int n = _write(file.fd, data, chunk);
    if (n < 0) return errno;
    if (n == 0) return EIO;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return 0;
}

namespace {

// The output as it is, kept as NAME~: a hard link to it under a temporary
// name beside it (a copy where the volume makes no links, as FAT), renamed
// over an earlier backup. 0 where nothing has the output's name.
int keep_backup(const char* output, const TemporaryFile& beside) {
  DWORD attributes = GetFileAttributesA(output);
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
  std::string backup = std::string(output) + "~";
  // A backup that is another name of the output already (a run cut between
  // the link and the move) holds it.
  if (one_file(output, backup.c_str(), FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT)) return 0;
  TemporaryFile kept;
  kept.folder_length = beside.folder_length;
  std::memcpy(kept.path, beside.path, beside.folder_length);
  int error = take_free_name(kept, [&](const char* path) {
    if (CreateHardLinkA(path, output, nullptr)) return 0;
    DWORD why = GetLastError();
    if (why != ERROR_INVALID_FUNCTION && why != ERROR_NOT_SUPPORTED && why != ERROR_TOO_MANY_LINKS)
      return errno_of(why);
    return CopyFileA(output, path, TRUE) ? 0 : errno_of(GetLastError());
  });
  if (error == ENOENT) return 0;  // gone meanwhile: nothing to keep
  if (error == 0 &&
      !MoveFileExA(kept.path, backup.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    error = errno_of(GetLastError());
  if (error != 0 && kept.slot >= 0) DeleteFileA(kept.path);
  forget_temporary(kept);
  return error;
}

}  // namespace

int commit_temporary(TemporaryFile& file, const char* output, Placing placing) {
  file.backup_failed = false;
  int error = _close(file.fd) == 0 ? 0 : errno;
  file.fd = -1;
  if (error == 0 && placing == Placing::kBackUp) {
    error = keep_backup(output, file);
    file.backup_failed = error != 0;
  }
  // Without MOVEFILE_REPLACE_EXISTING the move fails where a file has the
  // name, in the one step that gives it.
  DWORD how = MOVEFILE_WRITE_THROUGH | (placing == Placing::kKeep ? 0 : MOVEFILE_REPLACE_EXISTING);
  if (error == 0 && !MoveFileExA(file.path, output, how)) error = errno_of(GetLastError());
  if (error != 0) DeleteFileA(file.path);
  forget_temporary(file);
  return error;
}

void discard_temporary(TemporaryFile& file) {
  if (file.fd >= 0) _close(file.fd);
  file.fd = -1;
  DeleteFileA(file.path);
  forget_temporary(file);
}

bool is_existing_file(const char* name) {
  DWORD attributes = GetFileAttributesA(name);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool has_folder(const char* name) { return folder_length(name) != 0; }

char separator_for(const char* folder) {
  size_t n = folder_length(folder);
  return n > 0 && folder[n - 1] != ':' ? folder[n - 1] : '\\';
}

bool is_folder(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

// The files (no folders) whose names match `pattern`, found by the system.
int find_files(const std::string& pattern, std::vector<std::string>& names) {
  names.clear();
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? 0 : ENOENT;
  }
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return 0;
}

}  // namespace

bool same_file(const char* a, const char* b) {
  if (is_device_name(a) || is_device_name(b)) return false;
  return one_file(a, b, FILE_FLAG_BACKUP_SEMANTICS);
}

int check_replaceable(const char* path) {
  if (is_device_name(path)) return kDeviceName;
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
  return attributes & FILE_ATTRIBUTE_REPARSE_POINT ? kNotRegular : 0;
}

void use_named_temporary_files(bool) {}  // every temporary file here has a name
void use_no_links(bool) {}               // a volume without links is met by its own error

int list_folder(const char* path, FolderEntries& entries) {
  entries = {};
  if (!is_folder(path)) return ENOENT;
  std::string pattern = path;
  if (!pattern.empty() && pattern.back() != '/' && pattern.back() != '\\') pattern += '\\';
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((pattern + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? 0 : ENOENT;
  }
  do {
    std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    DWORD a = found.dwFileAttributes;
    if ((a & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      entries.names.push_back(name);
    } else {
      (a & FILE_ATTRIBUTE_REPARSE_POINT ? entries.folder_links : entries.folders).push_back(name);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  for (auto* list : {&entries.names, &entries.folders, &entries.folder_links})
    std::sort(list->begin(), list->end());
  return 0;
}

bool file_identity(const char* path, FileIdentity& identity) {
  if (is_device_name(path)) return false;
  HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  bool known = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (known) identity = {info.dwVolumeSerialNumber, uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
  return known;
}

// The console handler runs on a thread of its own: nothing to block.
void hold_signals(bool) {}

int make_folders(const char* path) {
  std::string made;
  for (const char* p = path;; ++p) {
    bool end = *p == '\0', separator = *p == '/' || *p == '\\';
    // Not a drive ("C:") nor the root alone.
    if ((end || separator) && !made.empty() && made.back() != ':' && made != "/" && made != "\\") {
      if (!CreateDirectoryA(made.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return EACCES;
      if (!is_folder(made.c_str())) return ENOTDIR;
    }
    if (end) return 0;
    made += *p;
  }
}

bool expand_pattern(const char* name, std::vector<std::string>& matches) {
  size_t folder = folder_length(name);
  if (std::strpbrk(name + folder, "*?") == nullptr) return false;
  std::vector<std::string> found;
  find_files(name, found);
  matches.clear();
  for (const std::string& f : found) matches.push_back(std::string(name, folder) + f);
  return true;
}

bool find_other_case(const char*, char*, size_t) {
  // Names on Windows do not depend on letter case: a name that does not
  // exist has no other spelling that does.
  return false;
}

}  // namespace scnturn::platform
