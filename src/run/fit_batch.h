// scnfit's turning of a library: each file read, checked, turned as scnturn
// turns it and written, once, on a pool of threads; what each file gives is
// handed back in the files' order, so that a run on many threads says and
// writes exactly what a run on one does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fit/constraints.h"
#include "listing/writer.h"
#include "run/fit_run.h"
#include "state/run_context.h"

namespace scnturn {

struct InputFile;  // run/fit_files.h

// scnturn's switches of a turn, and its angle as the command gives it.
struct Turn {
  std::string angle_text;
  double north = 0, east = 0;  // internal units, whole
  std::string radius_text, exclude;
  bool own_center = false;  // --center=each: each file its own header's center (north and east unused)
};

// The switches in the order the printed command gives them.
std::vector<std::string> switch_words(const Turn& t);

// One thread's room: a run context reused for each file (no allocation per
// file), the bytes read, and a writer whose messages are kept for the file
// they belong to, so that they are said in the files' order.
struct Worker {
  // A turn's switches and angle as read and set up, kept for the next
  // turns with the same (a library's files share them): a few, as the
  // choice of the angle's text turns each file by two texts and no angle.
  struct SetUp {
    Turn turn;
    RunSettings settings;
    RotationSetup rotation;
  };
  std::vector<SetUp> set_ups;
  size_t next_set_up = 0;  // the one to replace
  Writer quiet;
  std::unique_ptr<RunContext> ctx = std::make_unique<RunContext>();
  std::vector<uint8_t> read = std::vector<uint8_t>(size_t{kCapacity} + 1);
  size_t length = 0;              // of the bytes in `read`
  std::string said;               // what the file's turn said on standard error, as written there
  std::vector<std::string> kept;  // the same, each message's text
  explicit Worker(const Writer& outer);
};

// The kind word of a file's bytes (at least kKindWordEnd of them).
uint16_t kind_of(const uint8_t* bytes);

// Reads the file into the worker, refusing what is no file to turn (its
// output the file itself, unreadable, too large, too short for its kind
// word), said through the worker. Returns kContinue or the exit code.
int read_checked(Worker& w, const InputFile& f);

// The center the file turns about: the turn's own, or with own_center the
// header's of the file, or of its static file for a dynamic one. Returns
// kContinue, with the turn's north and east set, or the exit code, said.
int center_of(Worker& w, const std::vector<InputFile>& files, size_t index, Turn& t);

// A static file's header center in the worker's bytes, whole internal
// units; false for a file that has none (a dynamic file, or one too short).
bool stored_header_center(Worker& w, double& north, double& east);

// The bytes in the worker turned as scnturn turns them with these switches,
// into the worker's image (the first `w.length` bytes); `observer`, where
// given, is told of every point. Returns kContinue or scnturn's exit code.
int turn_read(Worker& w, const std::string& path, const Turn& t, Observer* observer = nullptr);

// A whole file written through a temporary file renamed into place (or an
// unnamed one linked to its name): 0, or kExitUnwritable, said.
int write_whole(RunContext& ctx, const std::string& path, const uint8_t* data, size_t length);

struct LibraryWork {
  Turn turn;
  bool write = false;  // --apply
  FitOptions::Existing existing = FitOptions::Existing::kReplace;
  bool keep_runways = false;  // each file's stored runways, told by its turn
  int jobs = 1;
};

// What one file's turn gave, handed over in the files' order.
struct FileTurned {
  int status = 0;
  bool read = false;                   // it read as a file to turn
  size_t length = 0;                   // its bytes
  bool written = false, kept = false;  // kept: an existing output left as it was
  double north = 0, east = 0;          // the center it turned about
  bool has_header = false;             // a static file: its header's center
  double header_north = 0, header_east = 0;
  std::vector<PointEvent> runways;  // with keep_runways
  std::string said;
  std::vector<std::string> kept_texts;
};

// Every file whose status is still kExitDone read, turned and (with `write`)
// written; `done(index, result)` called on this thread for each file in
// order, as soon as it and every file before it are done.
void turn_library(const RunContext& ctx, const std::vector<InputFile>& files, const LibraryWork& work,
                  const std::function<void(size_t, FileTurned&)>& done);

// The machine's cores, as the default of --jobs (1 where threads cannot run).
int default_jobs();

// The threads that --jobs=`jobs` gives `n` files: one where threads cannot
// run or there is one file at most.
int pool_size(int jobs, size_t n);

// `n` files worked on `threads` threads, each thread with the work that
// `make_work()` gives it, each file taken in order by the next thread free;
// `done(i)` called on this thread for each file in order, as soon as it and
// every file before it are worked.
void work_in_order(size_t n, int threads, const std::function<std::function<void(size_t)>()>& make_work,
                   const std::function<void(size_t)>& done);

// The same, with what each file gives (a Result) handed to `done(i,
// result)`. A result waits in its slot until the files before it are done,
// and is freed then; on one thread, one result is all there is.
template <typename Result>
void results_in_order(size_t n, int jobs,
                      const std::function<std::function<void(size_t, Result&)>()>& make_work,
                      const std::function<void(size_t, Result&)>& done) {
  const int threads = pool_size(jobs, n);
  if (threads == 1) {
    std::function<void(size_t, Result&)> work = make_work();
    for (size_t i = 0; i < n; ++i) {
      Result r;
      work(i, r);
      done(i, r);
    }
    return;
  }
  std::vector<Result> results(n);
  work_in_order(
      n, threads,
      [&] {
        std::function<void(size_t, Result&)> work = make_work();
        return std::function<void(size_t)>([&results, work](size_t i) { work(i, results[i]); });
      },
      [&](size_t i) {
        Result r = std::move(results[i]);
        results[i] = {};
        done(i, r);
      });
}

}  // namespace scnturn
