// What a library run leaves when it is cut short or meets another: a write
// that fails, a second run on the same folder, a storm of signals. Every
// output name holds the old output or the new one, every backup the one
// before, and no temporary file is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "airport_scene.h"
#include "builder/random_scene.h"
#include "builder/scenery_builder.h"
#include "support/program_runner.h"

namespace {

using testing_support::ScratchDir;
namespace fs = std::filesystem;

// scnfit started in `folder` (under the emulator of a cross build), its
// standard output into `out` there (or into `out_fd`, where given) and its
// standard error into `out`.err.
pid_t start_scnfit(const std::string& folder, const std::vector<std::string>& args, const std::string& out,
                   int out_fd = -1) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(folder.c_str()) != 0) _exit(127);
  if (out_fd < 0) out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  int err_fd = open((out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  int in_fd = open("/dev/null", O_RDONLY);
  if (out_fd < 0 || err_fd < 0 || in_fd < 0) _exit(127);
  dup2(in_fd, 0);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  std::vector<std::string> words;
  std::string emulator = SCNTURN_EMULATOR;
  for (size_t at = 0; at < emulator.size();) {
    size_t end = std::min(emulator.find(' ', at), emulator.size());
    if (end > at) words.push_back(emulator.substr(at, end - at));
    at = end + 1;
  }
  words.emplace_back(SCNFIT_PATH);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// The child's wait status.
int wait_status(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// `count` inputs lib/F000.SC1 ... in `dir`, eight airfields among them.
void write_inputs(const ScratchDir& dir, int count) {
  fs::create_directories(dir.path() + "/lib");
  std::vector<build::Bytes> kinds;
  for (uint32_t i = 0; i < 8; ++i) kinds.push_back(build::random_scene(i).file);
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "lib/F%03d.SC1", i);
    dir.write(name, kinds[static_cast<size_t>(i) % kinds.size()]);
  }
}

std::string output_name(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "o/F%03d@.SC1", i);
  return name;
}

// Each input's output as a run with these options alone writes it.
std::vector<build::Bytes> turned(int count, const std::vector<std::string>& options) {
  ScratchDir dir;
  write_inputs(dir, count);
  std::vector<std::string> args = options;
  args.insert(args.end(), {"--apply", "--out=o", "lib"});
  auto r = dir.run_program(SCNFIT_PATH, args);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<build::Bytes> all;
  all.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) all.push_back(dir.read(output_name(i)));
  return all;
}

// The temporary files anywhere below the folder.
std::vector<std::string> temporaries(const ScratchDir& dir) {
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(dir.path()))
    if (e.path().filename().string().rfind(".scnturn-", 0) == 0) left.push_back(e.path().string());
  return left;
}

// The new output's file is whole before the old one is touched: a write
// that fails, or an output name that is a folder, leaves the name and its
// backup as they were (exit 5).
TEST(LibrarySafety, ABackupIsMadeOnlyOnceTheNewOutputIsWhole) {
  for (bool folder : {false, true}) {
    ScratchDir dir;
    fs::create_directories(dir.path() + "/fz");
    dir.write("F01.SC1", sample::airport_static());
    if (folder) {
      fs::create_directories(dir.path() + "/fz/F01@.SC1");
      dir.write("fz/F01@.SC1/inside", build::raw({'i', 'n'}));
    } else {
      dir.write("fz/F01@.SC1", build::raw({'o', 'l', 'd'}));
    }
    dir.write("fz/F01@.SC1~", build::raw({'o', 'l', 'd', 'e', 'r'}));
    auto r = dir.run_program(SCNFIT_PATH, {"--angle=1", "--apply", "--out=fz", "--backup", "F01.SC1"},
                             folder ? "" : "ulimit -f 0;");
    EXPECT_EQ(r.exit_code, 5) << folder << r.err;
    if (folder) {
      EXPECT_EQ(dir.read("fz/F01@.SC1/inside"), build::raw({'i', 'n'}));
      EXPECT_NE(r.err.find("fz/F01@.SC1: Is a directory"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(dir.read("fz/F01@.SC1"), build::raw({'o', 'l', 'd'}));
    }
    EXPECT_EQ(dir.read("fz/F01@.SC1~"), build::raw({'o', 'l', 'd', 'e', 'r'})) << folder;
    EXPECT_EQ(temporaries(dir), std::vector<std::string>{}) << folder;
  }
  // A backup name that is a folder: the old output stays at its name.
  ScratchDir dir;
  fs::create_directories(dir.path() + "/fz/F01@.SC1~");
  dir.write("F01.SC1", sample::airport_static());
  dir.write("fz/F01@.SC1", build::raw({'o', 'l', 'd'}));
  auto r = dir.run_program(SCNFIT_PATH, {"--angle=1", "--apply", "--out=fz", "--backup", "F01.SC1"});
  EXPECT_EQ(r.exit_code, 5) << r.err;
  EXPECT_NE(r.err.find("fz/F01@.SC1: not backed up to fz/F01@.SC1~: Is a directory; not written"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(dir.read("fz/F01@.SC1"), build::raw({'o', 'l', 'd'}));
  EXPECT_EQ(temporaries(dir), std::vector<std::string>{});
}

// The inputs each of the run's JSON reports written, and those it reports kept.
void reported(const std::string& json, std::vector<std::string>& written, std::vector<std::string>& kept) {
  for (size_t at = 0; (at = json.find("{\"input\": \"", at)) != std::string::npos; ++at) {
    size_t name = at + 11;
    size_t end = json.find('\n', at);
    std::string input = json.substr(name, json.find('"', name) - name);
    std::string line = json.substr(at, end - at);
    if (line.find("\"written\": true") != std::string::npos) written.push_back(input);
    if (line.find("\"kept\": true") != std::string::npos) kept.push_back(input);
  }
}

// Two runs at once on one folder, each with --no-clobber: each output is
// written by one of them, which says so, and kept by the other, which says
// that; the output holds the bytes of the run that wrote it.
TEST(LibrarySafety, TwoNoClobberRunsAtOnceWriteEachOutputOnce) {
  constexpr int kFiles = 300;
  const std::vector<build::Bytes> by_angle[] = {turned(kFiles, {"--angle=30"}),
                                                turned(kFiles, {"--angle=31"})};
  ScratchDir dir;
  write_inputs(dir, kFiles);
  pid_t runs[2];
  for (int k = 0; k < 2; ++k)
    runs[k] = start_scnfit(dir.path(),
                           {k == 0 ? "--angle=30" : "--angle=31", "--apply", "--no-clobber", "--json",
                            "--jobs=4", "--out=o", "lib"},
                           k == 0 ? "first.json" : "second.json");
  std::vector<std::string> written[2], kept[2];
  for (int k = 0; k < 2; ++k) {
    int status = wait_status(runs[k]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << k << " status " << status;
    build::Bytes json = dir.read(k == 0 ? "first.json" : "second.json");
    reported(std::string(json.begin(), json.end()), written[k], kept[k]);
  }
  EXPECT_EQ(written[0].size() + written[1].size(), size_t{kFiles});
  std::vector<std::string> wrong;  // written by both or by neither, or its report or bytes wrong
  for (int i = 0; i < kFiles; ++i) {
    char input[32];
    std::snprintf(input, sizeof input, "lib/F%03d.SC1", i);
    auto in = [&](const std::vector<std::string>& list) {
      return std::find(list.begin(), list.end(), input) != list.end();
    };
    const bool first = in(written[0]);
    if (first == in(written[1]) || first == in(kept[0]) || first != in(kept[1]) ||
        dir.read(output_name(i)) != by_angle[first ? 0 : 1][static_cast<size_t>(i)])
      wrong.emplace_back(input);
  }
  EXPECT_EQ(wrong, std::vector<std::string>{});
  EXPECT_EQ(temporaries(dir), std::vector<std::string>{});
}

// Once the threads are started the signals reach the run again: one that
// comes while the report waits for its reader, every file written, ends the
// run as the signal does.
TEST(LibrarySafety, ASignalOnceTheFilesAreWrittenEndsTheRun) {
  constexpr int kFiles = 300;
  ScratchDir dir;
  write_inputs(dir, kFiles);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
#ifdef F_SETPIPE_SZ
  fcntl(report[1], F_SETPIPE_SZ, 4096);  // far less than the report
#endif
  pid_t pid = start_scnfit(dir.path(), {"--angle=30", "--apply", "--json", "--jobs=4", "--out=o", "lib"},
                           "unused", report[1]);
  close(report[1]);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!dir.exists(output_name(kFiles - 1)) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the run ended without its report read";
  kill(pid, SIGTERM);
  char drain[4096];
  while (read(report[0], drain, sizeof drain) > 0) {
  }
  close(report[0]);
  int status = wait_status(pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
}

// A storm of the signals that end a run, at random moments of a library run
// on four threads over earlier outputs, with --backup and without: no
// temporary file is left, every output name holds the old output or the new
// one, and every backup the one before or the old output.
TEST(LibrarySafety, ASignalStormLeavesNoTemporaryFileAndEveryOutputWhole) {
  constexpr int kFiles = 300;
  const std::vector<build::Bytes> old_outputs = turned(kFiles, {"--angle=10"});
  const std::vector<build::Bytes> new_outputs = turned(kFiles, {"--angle=30"});
  const build::Bytes older = build::raw({'o', 'l', 'd', 'e', 'r'});
  ScratchDir dir;
  write_inputs(dir, kFiles);
  std::mt19937 random(38);
  const int storm[] = {SIGINT, SIGTERM, SIGHUP};
  std::chrono::microseconds length{0};  // of a whole run, the first
  int cut = 0;
  for (int round = 0; round < 16; ++round) {
    // Made anew: a run cut between the backup's link and the rename leaves
    // the output and its backup one file.
    fs::remove_all(dir.path() + "/o");
    fs::create_directories(dir.path() + "/o");
    for (int i = 0; i < kFiles; ++i) {
      dir.write(output_name(i), old_outputs[static_cast<size_t>(i)]);
      dir.write(output_name(i) + "~", older);
    }
    const bool backup = round % 2 == 0;
    std::vector<std::string> args{"--angle=30", "--apply", "--jobs=4", "--out=o", "lib"};
    if (backup) args.insert(args.begin(), "--backup");
    auto start = std::chrono::steady_clock::now();
    pid_t pid = start_scnfit(dir.path(), args, "report.txt");
    if (round > 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % (length.count() + 1)));
      for (int s = 0; s < 6; ++s) {
        kill(pid, storm[random() % 3]);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
      }
    }
    int status = wait_status(pid);
    if (round == 0) {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      length =
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    }
    cut += WIFSIGNALED(status) ? 1 : 0;
    ASSERT_EQ(temporaries(dir), std::vector<std::string>{}) << "round " << round;
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = output_name(i);
      build::Bytes now = dir.read(name);
      ASSERT_TRUE(now == old_outputs[static_cast<size_t>(i)] || now == new_outputs[static_cast<size_t>(i)])
          << name << " round " << round << (backup ? " --backup" : "");
      build::Bytes kept = dir.read(name + "~");
      ASSERT_TRUE(kept == older || (backup && kept == old_outputs[static_cast<size_t>(i)]))
          << name << "~ round " << round;
    }
  }
  EXPECT_GT(cut, 0) << "no signal came before the run's end";
}

}  // namespace
