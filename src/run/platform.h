// What the program asks of the operating system, in one small interface: the
// process's start, the input read, the output written through a temporary file
// beside it, and a few questions about names and streams. Everything here
// reports failure as an errno value (0 for success); nothing prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace scnturn::platform {

inline constexpr size_t kPathRoom = 4096;  // longest path the file pass builds, terminator included

// Once, before anything is written: a closed pipe or a file-size limit makes
// a write fail instead of ending the process; every signal from outside whose
// default ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM
// and the rest) removes a temporary output before it ends it, unless the
// process was started with it ignored; so does a fault's signal (SIGSEGV,
// SIGABRT, SIGILL, SIGTRAP, ...) sent from outside, while a fault of the
// program's own goes on to the action it had before (a core, a sanitizer's
// report); a standard stream that was closed is held by a stand-in on which
// every write fails, so no file the run opens can take its place.
void prepare_process();

// For tests: temporary files are made with names, as on a system without
// unnamed files, so that the named form's removal on a signal is exercised.
void use_named_temporary_files(bool named);

// For tests: outputs are put in place as on a file system that makes no hard
// links (FAT), so that the copy behind a backup and the rename that refuses
// to replace are exercised.
void use_no_links(bool none);

// The first of arguments 1 to argc - 1 that the system changed on its way to
// the program (on Windows, a character the code page lacks, turned into a
// look-alike or a '?'), or 0 when every argument arrived as typed.
int changed_argument(int argc, const char* const* argv);

// An error value of the platform's own, beside the errno values: the name is
// one that Windows reads as a device (CON, NUL, AUX, COM1, ...).
inline constexpr int kDeviceName = 0x5C4E;
// And on Windows: the name's 7-character cut fell inside a character, so the
// name is no UTF-8 and names no file as it stands.
inline constexpr int kCutCharacter = 0x5C4F;
// And: the name leads to no regular file (a FIFO, a device, a socket, or for
// a file to be replaced, a link), which a read could wait on for ever and a
// rename would replace.
inline constexpr int kNotRegular = 0x5C50;

// Whether the stream is a terminal.
bool is_terminal(FILE* stream);
// Whether both streams are one terminal, the one the user reads.
bool same_terminal(FILE* a, FILE* b);

// Whether commands printed for the user to paste are for Windows' Command
// Prompt rather than a POSIX shell.
bool shell_is_command_prompt();

// The system's text for an errno value (or kDeviceName, kCutCharacter, kNotRegular, kStreamName).
const char* error_text(int error);

struct InputRead {
  int error = 0;           // of the open or the read
  bool same_file = false;  // `output` names the input itself (another link or name)
  size_t length = 0;       // bytes read
};
// Reads `name` into `buffer`, at most `room` bytes; the read stops there, so a
// caller that wants to tell a file too large asks for one byte more than it
// takes. `output`, when it exists and is the same file as the input, is
// reported and nothing is read. With `regular_only`, the name is opened
// without waiting (a FIFO with no writer) and anything but a regular file is
// refused with kNotRegular before a byte is read.
InputRead read_input(const char* name, const char* output, uint8_t* buffer, size_t room,
                     bool regular_only = false);

// Whether the two names lead to one existing file (by identity, whatever
// the spelling: links, "." and "..", letter case where the system ignores it).
bool same_file(const char* a, const char* b);

// An error value of the platform's own: on Windows a ':' in a file's own name
// (not a drive's) names a stream of another file on NTFS, which no listing shows.
inline constexpr int kStreamName = 0x5C51;

// 0, or why no output may be made under `name` (kStreamName).
int check_output_name(const char* name);

// Whether a file written through a temporary file may be renamed to `path`:
// 0 when nothing is there or a regular file is, kNotRegular for a device, a
// FIFO, a socket or a link (whose target the rename would not reach), EISDIR
// for a folder.
int check_replaceable(const char* path);

// A new file beside the output, written and then renamed over it: an existing
// output stays as it was until the rename, which replaces it in one step.
// Where no file had the output's name, an unnamed file is linked to it
// straight (no rename). Threads may each write one at a time, up to
// kTemporarySlots of them, each with its backup's link beside it.
inline constexpr int kTemporarySlots = 64;
struct TemporaryFile {
  int fd = -1;
  char path[kPathRoom] = {};   // its name, or for an unnamed file the name it takes at the commit
  size_t folder_length = 0;    // of the output's folder, which begins `path`
  bool unnamed = false;        // made without a name (Linux): a signal, even SIGKILL, leaves nothing
  bool output_absent = false;  // nothing had the output's name when the file was made
  bool backup_failed = false;  // the commit's error came from keeping the old output as NAME~
  int slot = -1;               // where the signal handlers find its name, while it has one
};
// Fails with the output's own reason when the output could not be replaced:
// a directory, or an existing file that may not be written.
int create_temporary(const char* output, TemporaryFile& file);
int write_temporary(TemporaryFile& file, const uint8_t* data, size_t length);
// How the whole file takes the output's name at the commit.
enum class Placing {
  kReplace,  // over what has it, in one step
  kKeep,     // only where nothing has it at that moment (a link, never a rename): else EEXIST
  kBackUp,   // what has it linked to NAME~ first (an earlier backup replaced only then), then replaced
};
// Closes the file and puts it in place as `placing` says; on failure it is
// removed, and the output's name holds what it held. The name holds the old
// output or the new one at every moment: the backup is made only once the new
// file is whole and closed.
int commit_temporary(TemporaryFile& file, const char* output, Placing placing = Placing::kReplace);
// Closes and removes the file (after a failed write).
void discard_temporary(TemporaryFile& file);

// Whether `name` names a file that exists and is no folder.
bool is_existing_file(const char* name);

// The separator that joins a name to `folder`: '/', or on Windows the one the
// folder uses last ('\\' where it has none), so that a path built from one
// typed with '/' or '\\' keeps to it.
char separator_for(const char* folder);

// Whether `name` holds a folder: a '/' (on Windows also a '\\' or a drive).
bool has_folder(const char* name);

// How much of `path` is its folder, the separator after it included (on
// Windows '\\' and a drive's ':' too): where the file's own name begins.
size_t folder_length(const char* path);

// When `path` does not exist but a file in its folder has the same name in
// another letter case, copies that file's name (folder included) into `found`.
bool find_other_case(const char* path, char* found, size_t room);

// Whether `path` names a folder.
bool is_folder(const char* path);

// The names of the regular files in the folder `path` (its sub-folders' files
// are not looked at), in byte order; 0 or the error. `others`, when given,
// gets the names of what is neither a folder nor a regular file (a FIFO, a
// device, a socket, a link to nothing), in byte order; `folders` the
// sub-folders, and `folder_links` the links to folders (on Windows, folders
// that are reparse points), each in byte order.
struct FolderEntries {
  std::vector<std::string> names, others, folders, folder_links;
};
int list_folder(const char* path, FolderEntries& entries);
// A file's identity, whatever the name it is reached by: device and inode,
// or on Windows volume and file index.
struct FileIdentity {
  uint64_t volume = 0, index = 0;
  bool operator<(const FileIdentity& o) const {
    return volume != o.volume ? volume < o.volume : index < o.index;
  }
  bool operator==(const FileIdentity& o) const { return volume == o.volume && index == o.index; }
};
// False where `path` leads to nothing.
bool file_identity(const char* path, FileIdentity& identity);

// Around the start of the threads that write outputs: with `hold`, the
// signals that end the run wait in the calling thread, and a thread started
// meanwhile begins with them blocked and keeps them so. They reach the thread
// that started it, whose handler removes every thread's temporary file; once
// one has come, no thread makes another.
void hold_signals(bool hold);

// Makes the folder `path` and every missing folder above it; 0 or the error.
int make_folders(const char* path);

// On Windows, where the shell leaves it to the program, the files that a
// name holding '*' or '?' matches, in its folder and in byte order: true
// when the name was such a pattern. Elsewhere the shell has expanded it, and
// a '*' is a character of a name: false.
bool expand_pattern(const char* name, std::vector<std::string>& matches);

}  // namespace scnturn::platform
