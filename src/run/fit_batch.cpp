#include "run/fit_batch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "image/format.h"
#include "image/scenery_image.h"
#include "listing/listing.h"
#include "run/command_line.h"
#include "run/file_pass.h"
#include "run/fit_files.h"
#include "run/platform.h"
#include "run/program.h"

namespace scnturn {

std::vector<std::string> switch_words(const Turn& t) {
  std::vector<std::string> words;
  char n[40], e[40];
  std::snprintf(n, sizeof n, "/N%.0f", t.north);
  std::snprintf(e, sizeof e, "/E%.0f", t.east);
  words = {n, e};
  if (!t.radius_text.empty()) words.push_back("/R" + t.radius_text);
  if (!t.exclude.empty()) words.push_back("/X" + t.exclude);
  return words;
}

namespace {

int keep_said(void* user, const char* data, size_t length) {
  static_cast<Worker*>(user)->said.append(data, length);
  return 0;
}

}  // namespace

Worker::Worker(const Writer& outer) {
  quiet.discard_output = true;
  quiet.program = outer.program;
  quiet.err = {keep_said, this};
  quiet.kept = &kept;
  ctx->writer = &quiet;
}

int read_checked(Worker& w, const InputFile& f) {
  RunContext& ctx = *w.ctx;
  w.length = 0;
  platform::InputRead read =
      platform::read_input(f.path.c_str(), f.output.c_str(), w.read.data(), w.read.size(), true);
  if (read.same_file || f.output == f.path) {
    explain(ctx, "%s: its output %s is the file itself", f.path.c_str(), f.output.c_str());
    return kExitRefused;
  }
  if (read.error != 0) {
    explain(ctx, "%s: %s", f.path.c_str(), platform::error_text(read.error));
    return kExitCantRead;
  }
  if (read.length > kCapacity) {
    explain(ctx, "%s: more than %u bytes, too large for a scenery file", f.path.c_str(), unsigned{kCapacity});
    return kExitBadSize;
  }
  if (read.length < kKindWordEnd) {
    explain(ctx, "%s: too short for a scenery file (%zu bytes)", f.path.c_str(), read.length);
    return kExitBadSize;
  }
  w.length = read.length;
  return kContinue;
}

uint16_t kind_of(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[kKindWordOffset] | bytes[kKindWordOffset + 1] << 8);
}

namespace {

// The header's center of a static file's bytes, in the run context's image.
void header_center(RunContext& ctx, const uint8_t* bytes, size_t length, Turn& t) {
  std::memcpy(ctx.image.buffer.data(), bytes, length);
  t.north = coord_from_long(ctx.image, kBoundaryNorthOffset);
  t.east = coord_from_long(ctx.image, kBoundaryEastOffset);
}

}  // namespace

bool stored_header_center(Worker& w, double& north, double& east) {
  if (kind_of(w.read.data()) != kStaticKind || w.length < kStaticHeaderLength) return false;
  Turn t;
  header_center(*w.ctx, w.read.data(), kStaticHeaderLength, t);
  north = t.north;
  east = t.east;
  return true;
}

int center_of(Worker& w, const std::vector<InputFile>& files, size_t index, Turn& t) {
  if (!t.own_center) return kContinue;
  const InputFile& f = files[index];
  RunContext& ctx = *w.ctx;
  if (kind_of(w.read.data()) == kStaticKind) {
    if (w.length < kStaticHeaderLength) {
      explain(ctx, "%s: too short for a static header", f.path.c_str());
      return kExitBadSize;
    }
    header_center(ctx, w.read.data(), kStaticHeaderLength, t);
    return kContinue;
  }
  // A dynamic file turns about its static file's center, read from its header.
  if (f.partner >= files.size()) {
    explain(ctx, "%s: --center=each: no static file of the run beside it gives its center", f.path.c_str());
    return kExitNoCenter;
  }
  const InputFile& s = files[f.partner];
  uint8_t header[kStaticHeaderLength + 1];
  platform::InputRead read = platform::read_input(s.path.c_str(), "", header, sizeof header, true);
  if (read.error != 0 || read.length < kStaticHeaderLength || kind_of(header) != kStaticKind) {
    explain(ctx, "%s: --center=each: %s gives no header center", f.path.c_str(), s.path.c_str());
    return kExitNoCenter;
  }
  header_center(ctx, header, kStaticHeaderLength, t);
  return kContinue;
}

namespace {

bool same_turn(const Turn& a, const Turn& b) {
  return a.north == b.north && a.east == b.east && a.angle_text == b.angle_text &&
         a.radius_text == b.radius_text && a.exclude == b.exclude;
}

// The settings and rotation of the turn's switches and angle, as scnturn
// reads them from its command line.
const Worker::SetUp& set_up_for(Worker& w, const Turn& t) {
  for (const Worker::SetUp& s : w.set_ups)
    if (same_turn(s.turn, t)) return s;
  constexpr size_t kKept = 4;
  if (w.set_ups.size() < kKept) {
    w.set_ups.emplace_back();
  } else {
    std::swap(w.set_ups[w.next_set_up++ % kKept], w.set_ups.back());
  }
  Worker::SetUp& s = w.set_ups.back();
  s.turn = t;
  s.settings = {};
  s.rotation = {};
  std::vector<std::string> words = switch_words(t);
  const char* argv[6] = {"scnturn"};
  int argc = 1;
  for (const std::string& word : words) argv[argc++] = word.c_str();
  parse_switches(s.settings, s.rotation, argc, argv);
  set_up_angle(s.rotation, decimal_value(t.angle_text.c_str()));
  return s;
}

}  // namespace

int turn_read(Worker& w, const std::string& path, const Turn& t, Observer* observer) {
  RunContext& ctx = *w.ctx;
  // Everything but the image fresh from its defaults, so that nothing one
  // turn sets reaches the next; the image is the file and zeros after it,
  // as a fresh run's is.
  ctx.settings = {};
  ctx.rotation = {};
  ctx.walk = {};
  ctx.mountain = {};
  ctx.stats = {};
  ctx.file_kind = kind_of(w.read.data());
  // Said here, as scnturn's own reason names the file without its folder.
  if (ctx.file_kind != kStaticKind && ctx.file_kind != kDynamicKind) {
    explain(ctx, "%s: unknown file format (%u)", path.c_str(), unsigned{ctx.file_kind});
    return kExitUnknownKind;
  }
  const Worker::SetUp& set_up = set_up_for(w, t);
  ctx.settings = set_up.settings;
  ctx.rotation = set_up.rotation;
  ctx.settings.input_name.assign(path.c_str() + own_name_at(path));
  std::memcpy(ctx.image.buffer.data(), w.read.data(), w.length);
  std::memset(ctx.image.buffer.data() + w.length, 0, kStoreSize - w.length);
  ctx.image.loaded_length = static_cast<uint16_t>(w.length);
  ctx.observer = observer;
  int code = rotate_loaded_image(ctx);
  ctx.observer = nullptr;
  return code;
}

int write_whole(RunContext& ctx, const std::string& path, const uint8_t* data, size_t length) {
  WholeWrite written = write_through_temporary(path.c_str(), data, length);
  if (written.error == 0) return kExitDone;
  explain(ctx, "%s: %s", path.c_str(), platform::error_text(written.error));
  return kExitUnwritable;
}

namespace {

void keep_runway(void* user, const PointEvent& e) {
  if (e.kind == PointKind::kHeading && e.designation_before >= 0)
    static_cast<std::vector<PointEvent>*>(user)->push_back(e);
}

// The turned image written, an existing output kept or backed up. Under
// --no-clobber an output seen at the start is passed over unwritten, and one
// that another run puts there meanwhile is kept all the same: the commit links
// the new file to the name, which fails where a file has it.
void write_turned(Worker& w, const InputFile& f, const LibraryWork& work, FileTurned& r) {
  RunContext& ctx = *w.ctx;
  const bool keep = work.existing == FitOptions::Existing::kKeep;
  WholeWrite written{EEXIST, false, false};
  if (!keep || !platform::is_existing_file(f.output.c_str())) {
    platform::Placing placing = keep ? platform::Placing::kKeep
                                : work.existing == FitOptions::Existing::kBackUp
                                    ? platform::Placing::kBackUp
                                    : platform::Placing::kReplace;
    written = write_through_temporary(f.output.c_str(), ctx.image.buffer.data(), w.length, placing);
  }
  if (keep && written.error == EEXIST && !written.at_open) {
    r.kept = true;  // said by the run, once for all the outputs kept
  } else if (written.at_backup) {
    explain(ctx, "%s: not backed up to %s~: %s; not written", f.output.c_str(), f.output.c_str(),
            platform::error_text(written.error));
    r.status = kExitUnwritable;
  } else if (written.error != 0) {
    explain(ctx, "%s: %s", f.output.c_str(), platform::error_text(written.error));
    r.status = kExitUnwritable;
  } else {
    r.written = true;
  }
}

// One file, start to end, in the worker.
void turn_one(Worker& w, const std::vector<InputFile>& files, size_t index, const LibraryWork& work,
              FileTurned& r) {
  const InputFile& f = files[index];
  w.said.clear();
  w.kept.clear();
  Turn t = work.turn;
  int code = read_checked(w, f);
  r.read = code == kContinue;
  r.length = w.length;
  if (code == kContinue) r.has_header = stored_header_center(w, r.header_north, r.header_east);
  if (code == kContinue) code = center_of(w, files, index, t);
  if (code == kContinue) {
    Observer runways{keep_runway, &r.runways};
    code = turn_read(w, f.path, t, work.keep_runways ? &runways : nullptr);
    // The walk has said why of a kind word that is neither.
    if (code != kContinue && code != kExitUnknownKind)
      explain(*w.ctx, "%s: %s", f.path.c_str(),
              code == kExitBadSize ? "too short for a scenery file" : "cannot be turned");
  }
  r.north = t.north;
  r.east = t.east;
  r.status = code == kContinue ? kExitDone : code;
  if (code == kContinue && work.write) write_turned(w, f, work, r);
  r.said = std::move(w.said);
  r.kept_texts = std::move(w.kept);
}

}  // namespace

int default_jobs() {
#ifdef __EMSCRIPTEN__
  return 1;
#else
  unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(std::min(cores, unsigned{platform::kTemporarySlots}));
#endif
}

int pool_size(int jobs, size_t n) {
  if (n < 2) return 1;
  return std::clamp(jobs, 1, default_jobs() > 1 ? platform::kTemporarySlots : 1);
}

void work_in_order(size_t n, int threads, const std::function<std::function<void(size_t)>()>& make_work,
                   const std::function<void(size_t)>& done) {
  if (threads <= 1 || n < 2) {
    std::function<void(size_t)> work = make_work();
    for (size_t i = 0; i < n; ++i) {
      work(i);
      done(i);
    }
    return;
  }
  // Each file's flag is set as it is done; this thread sleeps only where
  // the next file is not done yet, and only then is it woken.
  std::unique_ptr<std::atomic<bool>[]> finished(new std::atomic<bool>[n]);
  for (size_t i = 0; i < n; ++i) finished[i] = false;
  std::atomic<size_t> waiting{SIZE_MAX};
  std::mutex m;
  std::condition_variable ready;
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  // The signals reach this thread alone, whose handler removes every
  // thread's temporary file.
  platform::hold_signals(true);
  for (size_t j = 0; j < std::min(static_cast<size_t>(threads), n); ++j) {
    pool.emplace_back([&] {
      std::function<void(size_t)> work;
      {
        std::lock_guard<std::mutex> lock(m);  // the caller's make_work need not be safe on threads
        work = make_work();
      }
      for (size_t i; (i = next.fetch_add(1)) < n;) {
        work(i);
        finished[i] = true;
        if (waiting == i) {
          std::lock_guard<std::mutex> lock(m);
          ready.notify_one();
        }
      }
    });
  }
  platform::hold_signals(false);
  for (size_t i = 0; i < n; ++i) {
    if (!finished[i]) {
      std::unique_lock<std::mutex> lock(m);
      waiting = i;
      ready.wait(lock, [&] { return finished[i].load(); });
      waiting = SIZE_MAX;
    }
    done(i);
  }
  for (std::thread& t : pool) t.join();
}

void turn_library(const RunContext& ctx, const std::vector<InputFile>& files, const LibraryWork& work,
                  const std::function<void(size_t, FileTurned&)>& done) {
  results_in_order<FileTurned>(
      files.size(), work.jobs,
      [&] {
        auto w = std::make_shared<Worker>(*ctx.writer);
        return std::function<void(size_t, FileTurned&)>([&files, &work, w](size_t i, FileTurned& r) {
          if (files[i].status == kExitDone) turn_one(*w, files, i, work, r);
        });
      },
      done);
}

}  // namespace scnturn
