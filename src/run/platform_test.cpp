#include "run/platform.h"

#include <gtest/gtest.h>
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
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    std::string folder = scratch_folder();
    ASSERT_FALSE(folder.empty());
    std::string output = folder + "/A@.SC1";
    pid_t pid = fork();
    if (pid == 0) {
      prepare_process();
      TemporaryFile file;
      static const uint8_t kBytes[] = {1, 2, 3};
      if (create_temporary(output.c_str(), file) != 0 || write_temporary(file, kBytes, 3) != 0) _exit(1);
      raise(signal_number);  // between the write and the rename
      _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << signal_number;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_TRUE(holds_only(folder, nullptr)) << signal_number;
    rmdir(folder.c_str());
  }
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
