#include "run/platform.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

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

}  // namespace
}  // namespace scnturn::platform
