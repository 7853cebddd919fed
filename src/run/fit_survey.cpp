// scnfit's walks of the files at no angle: the survey before the fit, and
// the choice of the angle's text after it with where each constraint
// landed. Both run on the --jobs threads; what each file gives is joined in
// the files' order, so that the figures and the words are those of a walk
// of one file after another.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fit/angle_text.h"
#include "fit/survey.h"
#include "listing/listing.h"
#include "run/fit_state.h"
#include "run/program.h"
#include "state/run_context.h"

namespace scnturn {

namespace {

// A thread's worker: the run's own for the first thread (a run on one
// thread makes no other), a new one for each other. The pool asks for them
// one at a time.
std::shared_ptr<Worker> worker_for(const FitState& s, bool& lent) {
  if (lent) return std::make_shared<Worker>(s.worker->quiet);
  lent = true;
  return {s.worker.get(), [](Worker*) {}};
}

// What the survey's walk of one file gave.
struct Surveyed {
  bool walked_for = false;  // the file was taken (its status let it)
  int code = kContinue;
  bool read = false, walked = false;
  double north = 0, east = 0;  // the center it turned about
  bool has_header = false;     // a static file: its header's center
  double header_north = 0, header_east = 0;
  FileSurvey kept;
  std::vector<uint8_t> bytes;  // as read, where they are kept
  std::string said;
  std::vector<std::string> kept_texts;
};

// One thread's room for the survey.
struct SurveyRoom {
  Worker& w;
  SurveyWalk walk;
  std::shared_ptr<Worker> own;
  explicit SurveyRoom(std::shared_ptr<Worker> worker) : w(*worker), own(std::move(worker)) {}
};

// A file read, its center found, and walked at no angle, each step said
// through the worker. Returns kContinue or the exit code; `walked` is set
// where the walk began.
int walk_file(Worker& w, const std::vector<InputFile>& files, size_t i, Turn& t, Observer* events,
              const std::function<void()>& before_walk, bool& read, bool& walked) {
  const InputFile& f = files[i];
  int code = read_checked(w, f);
  read = code == kContinue;
  if (code == kContinue) code = center_of(w, files, i, t);
  if (code != kContinue) return code;
  before_walk();
  walked = true;
  code = turn_read(w, f.path, t, events);
  // The walk has said why of a kind word that is neither.
  if (code != kContinue && code != kExitUnknownKind)
    explain(*w.ctx, "%s: %s", f.path.c_str(),
            code == kExitBadSize ? "too short for a scenery file" : "cannot be turned");
  return code;
}

void survey_one(SurveyRoom& room, const FitState& s, std::atomic<size_t>& kept, size_t i, Surveyed& r) {
  if (s.files[i].status != kExitDone) return;
  Worker& w = room.w;
  w.said.clear();
  w.kept.clear();
  r.walked_for = true;
  Turn t = s.turn;
  Observer events = observer_of(room.walk);
  r.code = walk_file(
      w, s.files, i, t, &events, [&] { start_file(room.walk, i, t.east, t.north, r.kept); }, r.read,
      r.walked);
  r.north = t.north;
  r.east = t.east;
  if (r.read) r.has_header = stored_header_center(w, r.header_north, r.header_east);
  if (r.code == kContinue && kept.fetch_add(w.length) + w.length <= kKeptBytes) {
    r.bytes.assign(w.read.begin(), w.read.begin() + static_cast<long>(w.length));
  } else if (r.code == kContinue) {
    kept.fetch_sub(w.length);
  }
  r.said = std::move(w.said);
  r.kept_texts = std::move(w.kept);
}

}  // namespace

void survey_files(RunContext& ctx, FitState& s) {
  std::vector<FitPosition> from;
  for (const FitOptions::Point& p : s.o.wanted.points) from.push_back(p.from);
  const WantedGrid grid = grid_of(from);
  start_survey(s.survey, from.size());
  s.surveyed.assign(s.files.size(), 0);
  // A center still to be fitted: every reference kept, to find the
  // farthest from it once it is known.
  const bool keep_references = s.o.center.kind == FitOptions::CenterKind::kFit;
  s.read.assign(s.files.size(), {});
  std::atomic<size_t> kept{0};
  bool lent = false;
  results_in_order<Surveyed>(
      s.files.size(), jobs_of(s),
      [&] {
        auto room = std::make_shared<SurveyRoom>(worker_for(s, lent));
        room->walk.grid = from.empty() ? nullptr : &grid;
        room->walk.keep_references = keep_references;
        return std::function<void(size_t, Surveyed&)>(
            [&s, &kept, room](size_t i, Surveyed& r) { survey_one(*room, s, kept, i, r); });
      },
      [&](size_t i, Surveyed& r) {
        if (!r.walked_for) return;
        InputFile& f = s.files[i];
        s.any_read |= r.read;
        f.has_header = r.has_header;
        f.header_north = r.header_north;
        f.header_east = r.header_east;
        f.north = r.north;
        f.east = r.east;
        hand_over(ctx, r.said, r.kept_texts);
        if (r.code != kContinue) f.status = r.code;
        s.surveyed[i] = r.walked;
        if (r.walked) join_file(s.survey, r.kept);
        s.read[i] = std::move(r.bytes);
      });
}

namespace {

struct NearestRoom {
  Worker& w;
  NearestWalk walk;
  std::shared_ptr<Worker> own;
  explicit NearestRoom(std::shared_ptr<Worker> worker) : w(*worker), own(std::move(worker)) {}
};

}  // namespace

std::vector<Nearest> nearest_stored(const FitState& s, const std::vector<FitPosition>& at) {
  std::vector<Nearest> all(at.size());
  bool lent = false;
  results_in_order<std::vector<Nearest>>(
      s.files.size(), jobs_of(s),
      [&] {
        auto room = std::make_shared<NearestRoom>(worker_for(s, lent));
        room->walk.at = &at;
        return std::function<void(size_t, std::vector<Nearest>&)>(
            [&s, room](size_t i, std::vector<Nearest>& r) {
              if (!s.surveyed[i]) return;
              room->w.said.clear();  // said by the survey
              room->w.kept.clear();
              Turn t = s.turn;
              Observer events = observer_of(room->walk);
              bool read = false, walked = false;
              walk_file(
                  room->w, s.files, i, t, &events, [&] { start_file(room->walk); }, read, walked);
              r = std::move(room->walk.best);
            });
      },
      [&](size_t, std::vector<Nearest>& r) { join_nearest(all, r); });
  return all;
}

namespace {

// The constraints read back from the turned bytes, file by file: the
// constraints of file f are order[starts[f]] to order[starts[f + 1] - 1],
// by the events they name (events[k] of order[k]).
struct Landings {
  std::vector<size_t> order, starts;
  std::vector<uint32_t> events;
};

Landings landings_of(const FitState& s) {
  Landings l;
  for (size_t k = 0; k < s.constraints.size(); ++k)
    if (s.constraints[k].runway || s.constraints[k].snapped) l.order.push_back(k);
  std::stable_sort(l.order.begin(), l.order.end(), [&](size_t a, size_t b) {
    const Where &x = s.constraints[a].at, &y = s.constraints[b].at;
    return x.file != y.file ? x.file < y.file : x.event < y.event;
  });
  l.starts.assign(s.files.size() + 1, 0);
  for (size_t k : l.order) ++l.starts[s.constraints[k].at.file + 1];
  for (size_t f = 0; f < s.files.size(); ++f) l.starts[f + 1] += l.starts[f];
  for (size_t k : l.order) l.events.push_back(static_cast<uint32_t>(s.constraints[k].at.event));
  return l;
}

// What one file's turns by the texts gave: the text it takes, and where its
// constraints landed, the first time it is turned.
struct Chosen {
  bool turned = false;
  size_t took = SIZE_MAX;
  std::vector<PointEvent> landed;
};

// One pass over the files: the texts shared by all, from `k`, which only
// rises (each rise a text some file turns otherwise than the angle itself).
struct TextChoice {
  const FitState& s;
  const std::vector<std::string>& texts;
  const Landings& landings;
  std::vector<size_t>& took;  // by file: the text it was found to take, SIZE_MAX before it was turned
  std::atomic<size_t>& k;
  size_t k_at_start = 0;
};

struct ChoiceRoom {
  Worker& w;
  PickWalk pick;
  std::vector<uint8_t> want;
  std::shared_ptr<Worker> own;
  explicit ChoiceRoom(std::shared_ptr<Worker> worker) : w(*worker), own(std::move(worker)) {}
};

// Whether the worker's image holds the bytes of `want` after the turn.
bool turns_to(Worker& w, const InputFile& f, const Turn& t, const std::vector<uint8_t>& want) {
  return turn_read(w, f.path, t) == kContinue &&
         std::memcmp(w.ctx->image.buffer.data(), want.data(), want.size()) == 0;
}

// The file turned by the angle itself, then by the texts from the first
// that every file so far took, until one gives the same bytes; and, the
// first time, walked at no angle in the turned bytes for its constraints.
void choose_for(ChoiceRoom& room, const TextChoice& c, size_t i, Chosen& r) {
  const InputFile& f = c.s.files[i];
  const size_t last = c.texts.size() - 1, from = c.landings.starts[i], to = c.landings.starts[i + 1];
  const bool first_time = c.took[i] == SIZE_MAX, holds = from < to;
  // The last text gives the angle's own bytes: a file is turned by it only
  // to find where its constraints land.
  if (f.status != kExitDone || c.took[i] == c.k_at_start || (c.k_at_start == last && (!first_time || !holds)))
    return;
  Worker& w = room.w;
  w.said.clear();  // each file's read was said by the survey
  w.kept.clear();
  Turn t = turn_of(c.s, f);
  t.angle_text = c.texts.back();
  const std::vector<uint8_t>& kept = c.s.read[i];
  if (!kept.empty()) {
    std::copy(kept.begin(), kept.end(), w.read.begin());
    w.length = kept.size();
  } else if (read_checked(w, f) != kContinue) {
    return;
  }
  if (turn_read(w, f.path, t) != kContinue) return;
  room.want.assign(w.ctx->image.buffer.begin(), w.ctx->image.buffer.begin() + static_cast<long>(w.length));
  size_t j = c.k.load();
  while (j < last) {
    t.angle_text = c.texts[j];
    if (turns_to(w, f, t, room.want)) break;
    j = std::max(j + 1, c.k.load());  // a text another file refused is passed over
  }
  for (size_t seen = c.k.load(); seen < j && !c.k.compare_exchange_weak(seen, j);) {
  }
  r.turned = true;
  r.took = j;
  if (first_time && holds) {  // a walk at no angle reads the turned bytes
    std::copy(room.want.begin(), room.want.end(), w.read.begin());
    t.angle_text = "0";
    start_file(room.pick, c.landings.events.data() + from, to - from);
    Observer events = observer_of(room.pick);
    turn_read(w, f.path, t, &events);
    r.landed = std::move(room.pick.picked);
  }
}

}  // namespace

// Each file is read and turned by the angle; the shorter texts are tried on
// it from the first that every file before it took. Where one fails, the
// files that took the one before are tried again on the next: the text
// chosen is the first that every file takes, in any order of the files.
void choose_text_and_land(FitState& s) {
  const std::vector<std::string> texts =
      s.o.wanted.angle_given
          ? std::vector<std::string>{s.o.wanted.angle_text}
          : angle_text_candidates(s.degrees, farthest_from(s.survey, s.turn.east, s.turn.north));
  const Landings landings = landings_of(s);
  s.landed.assign(s.constraints.size(), {});
  std::vector<size_t> took(s.files.size(), SIZE_MAX);
  std::atomic<size_t> k{0};
  for (size_t before = SIZE_MAX; before != k.load();) {
    before = k.load();
    TextChoice choice{s, texts, landings, took, k, before};
    bool lent = false;
    results_in_order<Chosen>(
        s.files.size(), jobs_of(s),
        [&] {
          auto room = std::make_shared<ChoiceRoom>(worker_for(s, lent));
          return std::function<void(size_t, Chosen&)>(
              [&choice, room](size_t i, Chosen& r) { choose_for(*room, choice, i, r); });
        },
        [&](size_t i, Chosen& r) {
          if (!r.turned) return;
          took[i] = r.took;
          for (size_t n = 0; n < r.landed.size(); ++n)
            s.landed[landings.order[landings.starts[i] + n]] = r.landed[n];
        });
  }
  s.turn.angle_text = texts[k.load()];
  s.read = {};  // written, the files are read again
}

}  // namespace scnturn
