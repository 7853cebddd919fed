#include "run/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace scnturn::platform {
namespace {

std::string scratch_folder() {
  std::string pattern =
      (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/scnturn-platform-XXXXXX");
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// Whether the folder holds nothing but `names` (at most one).
bool holds_only(const std::string& folder, const char* name) {
  std::string listing;
  std::string command = "ls -A '" + folder + "'";
  FILE* p = popen(command.c_str(), "r");
  char line[256];
  while (p != nullptr && std::fgets(line, sizeof line, p) != nullptr) listing += line;
  if (p != nullptr) pclose(p);
  return listing == (name == nullptr ? std::string() : std::string(name) + "\n");
}

TEST(TemporaryOutput, ASignalInsideTheSaveRemovesItAndEndsTheProcessAsTheSignalWould) {
  // SIGKILL cannot be caught: only a file without a name leaves nothing.
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGRTMIN + 2, SIGKILL}) {
    std::string folder = scratch_folder();
    ASSERT_FALSE(folder.empty());
    std::string output = folder + "/A@.SC1";
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    pid_t pid = fork();
    if (pid == 0) {
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      prepare_process();
      TemporaryFile file;
      static const uint8_t kBytes[] = {1, 2, 3};
      if (create_temporary(output.c_str(), file) != 0 || write_temporary(file, kBytes, 3) != 0) _exit(1);
      char unnamed = file.unnamed ? 'u' : 'n';
      if (write(pipe_ends[1], &unnamed, 1) != 1) _exit(1);
      raise(signal_number);  // between the write and the rename
      _exit(2);
    }
    close(pipe_ends[1]);
    char unnamed = '?';
    ASSERT_EQ(read(pipe_ends[0], &unnamed, 1), 1);
    close(pipe_ends[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << signal_number;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    if (signal_number != SIGKILL || unnamed == 'u') {
      EXPECT_TRUE(holds_only(folder, nullptr)) << signal_number;
    }
#ifdef __linux__
    EXPECT_EQ(unnamed, 'u');
#endif
    EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
  }
}

// A child that makes a temporary output (named where `named`), tells the
// parent through the pipe, and waits to be signalled; its status.
int signalled_while_saving(const std::string& output, bool named, int signal_number, bool from_outside) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    prepare_process();
    use_named_temporary_files(named);
    TemporaryFile file;
    static const uint8_t kBytes[] = {1, 2, 3};
    if (create_temporary(output.c_str(), file) != 0 || write_temporary(file, kBytes, 3) != 0) _exit(1);
    if (file.unnamed == named) _exit(3);
    if (write(pipe_ends[1], "r", 1) != 1) _exit(1);
    if (!from_outside) {
      raise(signal_number);  // the program's own, as abort() raises it
      _exit(4);
    }
    for (;;) pause();
  }
  close(pipe_ends[1]);
  char ready = 0;
  bool told = read(pipe_ends[0], &ready, 1) == 1;
  close(pipe_ends[0]);
  if (told && from_outside) kill(pid, signal_number);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// Where the system has no unnamed files the temporary output has a name, and
// a signal from outside removes it: those that end the run, and those of a
// fault sent with kill. The program's own fault (its abort) is no outside
// signal and goes on to its default, core and all.
TEST(TemporaryOutput, ANamedTemporaryFileGoesWithEverySignalFromOutside) {
#ifdef SCNTURN_UNDER_EMULATOR
  // qemu-user now and then takes a fault's signal sent from outside for a
  // fault of the code it runs, and dies of SIGSEGV itself (about one run in
  // ten on two busy cores): the emulator cannot give these, the others it can.
  const std::vector<int> signals{SIGTERM, SIGINT, SIGHUP, SIGABRT};
#else
  const std::vector<int> signals{SIGTERM, SIGINT, SIGHUP, SIGSEGV, SIGABRT, SIGILL, SIGTRAP, SIGBUS, SIGFPE};
#endif
  for (bool named : {true, false}) {
    for (int signal_number : signals) {
      std::string folder = scratch_folder();
      ASSERT_FALSE(folder.empty());
      int status = signalled_while_saving(folder + "/A@.SC1", named, signal_number, true);
      ASSERT_TRUE(WIFSIGNALED(status)) << signal_number << " status " << status;
      EXPECT_EQ(WTERMSIG(status), signal_number);
      EXPECT_TRUE(holds_only(folder, nullptr)) << signal_number << (named ? " named" : " unnamed");
      EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
    }
  }
  std::string folder = scratch_folder();
  int status = signalled_while_saving(folder + "/A@.SC1", true, SIGABRT, false);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  EXPECT_FALSE(holds_only(folder, nullptr)) << "the program's own abort is handed on as it is";
  EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
}

// A folder lists its regular files in byte order, whatever order they were
// made in; what is neither a folder nor a regular file is listed apart.
TEST(Folders, RegularFilesInByteOrderAndTheRestApart) {
  std::string folder = scratch_folder();
  ASSERT_FALSE(folder.empty());
  for (const char* name : {"c.SC1", "B.SC1", "a.SC1", "A.DY1", "\xc3\x89.SC1"}) {
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  ASSERT_EQ(mkdir((folder + "/sub.SC1").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((folder + "/FIFO.SC1").c_str(), 0600), 0);
  ASSERT_EQ(symlink("nowhere", (folder + "/broken.SC1").c_str()), 0);
  ASSERT_EQ(symlink("a.SC1", (folder + "/link.SC1").c_str()), 0);
  FolderEntries entries;
  ASSERT_EQ(list_folder(folder.c_str(), entries), 0);
  const std::vector<std::string>&names = entries.names, &others = entries.others;
  EXPECT_EQ(names,
            (std::vector<std::string>{"A.DY1", "B.SC1", "a.SC1", "c.SC1", "link.SC1", "\xc3\x89.SC1"}));
  EXPECT_EQ(others, (std::vector<std::string>{"FIFO.SC1", "broken.SC1"}));
  // What a rename may replace, and what two names lead to.
  EXPECT_EQ(check_replaceable((folder + "/a.SC1").c_str()), 0);
  EXPECT_EQ(check_replaceable((folder + "/absent.svg").c_str()), 0);
  EXPECT_EQ(check_replaceable((folder + "/sub.SC1").c_str()), EISDIR);
  for (const char* name : {"FIFO.SC1", "link.SC1", "broken.SC1"})
    EXPECT_EQ(check_replaceable((folder + "/" + name).c_str()), kNotRegular) << name;
  EXPECT_STREQ(error_text(kNotRegular), "not a regular file");
  EXPECT_TRUE(same_file((folder + "/a.SC1").c_str(), (folder + "/sub.SC1/../link.SC1").c_str()));
  EXPECT_FALSE(same_file((folder + "/a.SC1").c_str(), (folder + "/B.SC1").c_str()));
  EXPECT_FALSE(same_file((folder + "/absent").c_str(), (folder + "/absent").c_str()));
  // A FIFO is refused at once where a regular file is asked for, and a
  // folder says what it is.
  uint8_t buffer[8];
  EXPECT_EQ(read_input((folder + "/FIFO.SC1").c_str(), "", buffer, sizeof buffer, true).error, kNotRegular);
  EXPECT_EQ(read_input((folder + "/sub.SC1").c_str(), "", buffer, sizeof buffer, true).error, EISDIR);
  EXPECT_EQ(read_input((folder + "/link.SC1").c_str(), "", buffer, sizeof buffer, true).error, 0);
  EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
}

TEST(TemporaryOutput, ASignalIgnoredAtStartStaysIgnored) {
  pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGHUP, SIG_IGN);
    prepare_process();
    raise(SIGHUP);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(TemporaryOutput, AFailedRenameLeavesNoFile) {
  std::string folder = scratch_folder();
  ASSERT_FALSE(folder.empty());
  std::string output = folder + "/A@.SC1";
  TemporaryFile file;
  ASSERT_EQ(create_temporary(output.c_str(), file), 0);
  static const uint8_t kBytes[] = {1, 2, 3};
  ASSERT_EQ(write_temporary(file, kBytes, 3), 0);
  // A folder, not empty, takes the output's name before the rename.
  ASSERT_EQ(mkdir(output.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((output + "/x").c_str(), 0755), 0);
  EXPECT_NE(commit_temporary(file, output.c_str()), 0);
  EXPECT_TRUE(holds_only(folder, "A@.SC1"));
  EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
}

TEST(TemporaryOutput, CommittedInPlaceOfTheOutputOrDiscarded) {
  std::string folder = scratch_folder();
  ASSERT_FALSE(folder.empty());
  std::string output = folder + "/A@.SC1";
  static const uint8_t kBytes[] = {1, 2, 3};
  for (bool commit : {true, false}) {
    TemporaryFile file;
    ASSERT_EQ(create_temporary(output.c_str(), file), 0);
    ASSERT_EQ(write_temporary(file, kBytes, commit ? 3 : 2), 0);
    if (commit) {
      EXPECT_EQ(commit_temporary(file, output.c_str()), 0);
    } else {
      discard_temporary(file);
    }
    EXPECT_TRUE(holds_only(folder, "A@.SC1"));
  }
  FILE* f = std::fopen(output.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  uint8_t back[4] = {};
  EXPECT_EQ(std::fread(back, 1, 4, f), 3u);  // the discarded write left the output as it was
  std::fclose(f);
  std::remove(output.c_str());
  rmdir(folder.c_str());
}

// The folder's names, hidden ones too, in byte order, each with its bytes.
std::string contents(const std::string& folder) {
  std::string all;
  std::string command =
      "cd '" + folder + "' && for f in $(LC_ALL=C ls -A); do printf '%s=%s;' \"$f\" \"$(cat \"$f\")\"; done";
  FILE* p = popen(command.c_str(), "r");
  char line[256];
  while (p != nullptr && std::fgets(line, sizeof line, p) != nullptr) all += line;
  if (p != nullptr) pclose(p);
  return all;
}

void put(const std::string& path, const char* text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs(text, f);
  std::fclose(f);
}

// How many descriptors the process has open (Linux), or -1.
int open_descriptors() {
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  int n = 0;
  while (readdir(fds) != nullptr) ++n;
  closedir(fds);
  return n;
}

// Each way of putting the whole file in place, where no file has the
// output's name, where one had it from the start and where one took it
// while the file was written, from a file with a name and from one without:
// what the name and NAME~ hold after, and no temporary name left.
TEST(TemporaryOutput, EachPlacingLeavesTheNameAndItsBackupAsItSays) {
  // kLinked: NAME~ is another name of the old output already, as a run cut
  // between the backup's link and the rename leaves it.
  enum When { kNever, kBefore, kMeanwhile, kLinked };
  const struct {
    Placing placing;
    When old;
    int error;
    const char* left;
  } cases[] = {
      {Placing::kReplace, kNever, 0, "A@.SC1=new;A@.SC1~=older;"},
      {Placing::kReplace, kBefore, 0, "A@.SC1=new;A@.SC1~=older;"},
      {Placing::kReplace, kMeanwhile, 0, "A@.SC1=new;A@.SC1~=older;"},
      {Placing::kKeep, kNever, 0, "A@.SC1=new;A@.SC1~=older;"},
      {Placing::kKeep, kBefore, EEXIST, "A@.SC1=old;A@.SC1~=older;"},
      {Placing::kKeep, kMeanwhile, EEXIST, "A@.SC1=old;A@.SC1~=older;"},
      {Placing::kBackUp, kNever, 0, "A@.SC1=new;A@.SC1~=older;"},
      {Placing::kBackUp, kBefore, 0, "A@.SC1=new;A@.SC1~=old;"},
      {Placing::kBackUp, kMeanwhile, 0, "A@.SC1=new;A@.SC1~=old;"},
      {Placing::kBackUp, kLinked, 0, "A@.SC1=new;A@.SC1~=old;"},
  };
  // The file without a name, the one with a name, and that one where the file
  // system makes no links.
  for (int form = 0; form < 3; ++form) {
    const bool named = form > 0;
    use_named_temporary_files(named);
    use_no_links(form == 2);
    for (const auto& c : cases) {
      std::string folder = scratch_folder();
      ASSERT_FALSE(folder.empty());
      std::string output = folder + "/A@.SC1";
      put(output + "~", "older");
      if (c.old == kBefore) put(output, "old");
      if (c.old == kLinked) {
        put(output, "old");
        ASSERT_EQ(std::rename(output.c_str(), (output + "~").c_str()), 0);
        ASSERT_EQ(link((output + "~").c_str(), output.c_str()), 0);
      }
      const int descriptors = open_descriptors();
      TemporaryFile file;
      ASSERT_EQ(create_temporary(output.c_str(), file), 0);
      ASSERT_EQ(write_temporary(file, reinterpret_cast<const uint8_t*>("new"), 3), 0);
      if (c.old == kMeanwhile) put(output, "old");
      struct stat old {};
      stat(output.c_str(), &old);
      const int at = static_cast<int>(&c - cases);
      const int fd = file.fd;
      EXPECT_EQ(commit_temporary(file, output.c_str(), c.placing), c.error) << at << " form " << form;
      EXPECT_FALSE(file.backup_failed) << at;
      EXPECT_EQ(fcntl(fd, F_GETFD), -1) << at << " form " << form << ": the file is closed";
      EXPECT_EQ(open_descriptors(), descriptors) << at << " form " << form << ": and every other it opened";
      EXPECT_EQ(contents(folder), c.left) << at << " form " << form;
      // Where links are made the backup is the old file itself, its times
      // and permissions with it.
      struct stat kept {};
      if (c.placing == Placing::kBackUp && c.old != kNever && form < 2) {
        EXPECT_EQ(stat((output + "~").c_str(), &kept), 0);
        EXPECT_EQ(kept.st_ino, old.st_ino) << at << " form " << form;
      }
      EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
    }
  }
  use_named_temporary_files(false);
  use_no_links(false);
}

// Plants every temporary name this process could give beside `output` from
// attempt `first` on, as files of another run's that happen to match.
void plant_temporary_names(const std::string& folder, int first) {
  for (int attempt = first; attempt < 100; ++attempt)
    put(folder + "/.scnturn-" + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp", "x");
}

// Where every temporary name is taken, a new output without a name goes
// straight to its name, and a backup, which needs a name of its own beside
// the output, fails: the output and the earlier backup stay, and no file that
// had one of those names is removed.
TEST(TemporaryOutput, EveryTemporaryNameTakenRemovesNoneOfThem) {
  std::string folder = scratch_folder();
  ASSERT_FALSE(folder.empty());
  std::string output = folder + "/A@.SC1";
  TemporaryFile file;
  ASSERT_EQ(create_temporary(output.c_str(), file), 0);
  ASSERT_EQ(write_temporary(file, reinterpret_cast<const uint8_t*>("new"), 3), 0);
  plant_temporary_names(folder, 0);
  const std::string planted = contents(folder);
  if (file.unnamed) {
    EXPECT_EQ(commit_temporary(file, output.c_str()), 0);
    EXPECT_EQ(contents(folder), planted + "A@.SC1=new;");
  } else {
    discard_temporary(file);
  }
  EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);

  use_named_temporary_files(true);
  folder = scratch_folder();
  output = folder + "/A@.SC1";
  put(output, "old");
  put(output + "~", "older");
  ASSERT_EQ(create_temporary(output.c_str(), file), 0);  // the first name, its own
  ASSERT_EQ(write_temporary(file, reinterpret_cast<const uint8_t*>("new"), 3), 0);
  plant_temporary_names(folder, 1);
  const std::string before = contents(folder);
  EXPECT_EQ(commit_temporary(file, output.c_str(), Placing::kBackUp), EEXIST);
  EXPECT_TRUE(file.backup_failed);
  std::string own = ".scnturn-" + std::to_string(getpid()) + "-0.tmp=new;";
  EXPECT_EQ(contents(folder),
            before.substr(0, before.find(own)) + before.substr(before.find(own) + own.size()));
  use_named_temporary_files(false);
  EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
}

// Each commit gives back the slots its names took, so that the signal
// handlers know the names of a save after hundreds of backups.
TEST(TemporaryOutput, ManyBackupsLeaveTheHandlersRoomForTheNextName) {
  std::string folder = scratch_folder();
  ASSERT_FALSE(folder.empty());
  std::string output = folder + "/A@.SC1";
  pid_t pid = fork();
  if (pid == 0) {
    prepare_process();
    use_named_temporary_files(true);
    for (int i = 0; i < 3 * kTemporarySlots; ++i) {
      TemporaryFile file;
      if (create_temporary(output.c_str(), file) != 0 ||
          write_temporary(file, reinterpret_cast<const uint8_t*>("new"), 3) != 0 ||
          commit_temporary(file, output.c_str(), Placing::kBackUp) != 0)
        _exit(1);
    }
    TemporaryFile last;
    if (create_temporary(output.c_str(), last) != 0) _exit(1);
    raise(SIGTERM);
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(contents(folder), "A@.SC1=new;A@.SC1~=new;");
  EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
}

// The handler of one signal holds off the others, faults too; threads
// started while the signals are held keep those from outside blocked but
// not the faults, and the thread that held them has them back, as it had
// them at the start.
TEST(Signals, ThreadsStartedWhileHeldLeaveTheSignalsToTheirStarter) {
  pid_t pid = fork();
  if (pid == 0) {
    sigset_t inherited;  // a signal blocked when the run starts stays blocked
    sigemptyset(&inherited);
    sigaddset(&inherited, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &inherited, nullptr);
    prepare_process();
    struct sigaction action {};
    sigaction(SIGINT, nullptr, &action);
    int wrong = 0;
    for (int s : {SIGTERM, SIGHUP, SIGSEGV, SIGUSR1})
      if (sigismember(&action.sa_mask, s) != 1) wrong |= 1;
    hold_signals(true);
    std::thread worker([&] {
      sigset_t mask;
      pthread_sigmask(SIG_BLOCK, nullptr, &mask);
      for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        if (sigismember(&mask, s) != 1) wrong |= 2;
      if (sigismember(&mask, SIGSEGV) != 0) wrong |= 4;
    });
    hold_signals(false);
    worker.join();
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    if (sigismember(&mask, SIGINT) != 0) wrong |= 8;
    if (sigismember(&mask, SIGUSR2) != 1) wrong |= 16;
    _exit(wrong);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A backup that cannot be made (a folder took the output's name, or the
// backup's) leaves the name, the earlier backup and the new file's absence
// as they were, and no link of the old output behind.
TEST(TemporaryOutput, ABackupThatFailsWritesNothing) {
  for (bool named : {false, true}) {
    for (const char* folder_at : {"A@.SC1", "A@.SC1~"}) {
      use_named_temporary_files(named);
      std::string folder = scratch_folder();
      ASSERT_FALSE(folder.empty());
      std::string output = folder + "/A@.SC1";
      const bool at_output = std::string(folder_at) == "A@.SC1";
      put(at_output ? output + "~" : output, at_output ? "older" : "old");
      // Another save takes the first slot and gives it back, so that the
      // backup's link takes it.
      TemporaryFile other, file;
      ASSERT_EQ(create_temporary((folder + "/B@.SC1").c_str(), other), 0);
      ASSERT_EQ(create_temporary(output.c_str(), file), 0);
      discard_temporary(other);
      ASSERT_EQ(write_temporary(file, reinterpret_cast<const uint8_t*>("new"), 3), 0);
      ASSERT_EQ(mkdir((folder + "/" + folder_at).c_str(), 0755), 0);
      ASSERT_EQ(mkdir((folder + "/" + folder_at + "/in").c_str(), 0755), 0);
      EXPECT_EQ(commit_temporary(file, output.c_str(), Placing::kBackUp), EISDIR);
      EXPECT_TRUE(file.backup_failed);
      EXPECT_EQ(std::system(("rm -r '" + folder + "/" + folder_at + "'").c_str()), 0);
      EXPECT_EQ(contents(folder), at_output ? "A@.SC1~=older;" : "A@.SC1=old;") << named << folder_at;
      EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
    }
  }
  use_named_temporary_files(false);
}

}  // namespace
}  // namespace scnturn::platform
