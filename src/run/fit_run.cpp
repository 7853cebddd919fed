#include "run/fit_run.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fit/shell_words.h"
#include "fit/turn_fit.h"
#include "image/format.h"
#include "image/scenery_image.h"
#include "listing/listing.h"
#include "listing/writer.h"
#include "plot/svg_map.h"
#include "run/command_line.h"
#include "run/file_pass.h"
#include "run/platform.h"
#include "run/plot_run.h"
#include "run/program.h"
#include "state/run_context.h"

namespace scnturn {

namespace {

constexpr double kFs = 65536.0;
constexpr double kMetresPerFs = 256.0;  // 65536 internal units to 256 km
constexpr double kSnapDistance = 0.5;   // FS units

// ---- The options --------------------------------------------------------------

// A whole number text, all of it.
bool read_number(const std::string& text, double& value) {
  if (text.empty()) return false;
  const char* end = nullptr;
  value = decimal_prefix(text.c_str(), &end);
  return end != text.c_str() && *end == '\0';
}

// "A,B" into two numbers.
bool read_pair(const std::string& text, double& a, double& b) {
  size_t comma = text.find(',');
  return comma != std::string::npos && read_number(text.substr(0, comma), a) &&
         read_number(text.substr(comma + 1), b);
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The shortest text that reads back as the same double, at most 17 digits.
std::string full(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The digits after the decimal point of a number's text.
int decimals_of(const std::string& text) {
  size_t point = text.find('.');
  if (point == std::string::npos) return 0;
  int count = 0;
  for (size_t i = point + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++count;
  return count;
}

bool value_of(const char* arg, const char* name, std::string& value) {
  size_t length = std::strlen(name);
  if (std::strncmp(arg, name, length) != 0 || arg[length] != '=') return false;
  value = arg + length + 1;
  return true;
}

}  // namespace

bool parse_fit_options(int argc, const char* const* argv, FitOptions& o, std::string& error) {
  o = FitOptions{};
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    std::string v;
    if (options_end || a[0] != '-' || std::strcmp(a, "-") == 0) {
      o.paths.emplace_back(a);
    } else if (std::strcmp(a, "--") == 0) {
      options_end = true;
    } else if (std::strcmp(a, "--help") == 0) {
      o.help = true;
    } else if (std::strcmp(a, "--version") == 0) {
      o.version = true;
    } else if (std::strcmp(a, "--dynamic") == 0) {
      o.dynamic = true;
    } else if (std::strcmp(a, "--apply") == 0) {
      o.apply = true;
    } else if (std::strcmp(a, "--json") == 0) {
      o.json = true;
    } else if (value_of(a, "--runway", v)) {
      size_t colon = v.find(':');
      double number = 0, heading = 0;
      if (colon == std::string::npos || !read_number(v.substr(0, colon), number) ||
          !read_number(v.substr(colon + 1), heading) || number != static_cast<int>(number) || number < 1 ||
          number > 36) {
        error = "--runway=" + v + ": give the runway's number, 1 to 36, and the heading it should have, " +
                "as in --runway=13:137.2";
        return false;
      }
      // Far past a turn or two a heading is a slip of the keyboard, and its
      // difference from the stored one no longer holds a degree's fraction.
      if (!(heading >= -360 && heading <= 720)) {
        error = "--runway=" + v + ": the heading lies from -360 to 720 degrees";
        return false;
      }
      o.runways.push_back({static_cast<int>(number), heading, v, v.substr(colon + 1)});
    } else if (value_of(a, "--point", v)) {
      size_t colon = v.find(':');
      FitOptions::Point p{{}, {}, v};
      if (colon == std::string::npos || !read_pair(v.substr(0, colon), p.from.east, p.from.north) ||
          !read_pair(v.substr(colon + 1), p.want.east, p.want.north)) {
        error = "--point=" + v + ": give East,North where it is and East,North where it should be, " +
                "FS units, as in --point=21001.5,15002:21002,15001.25";
        return false;
      }
      o.points.push_back(p);
    } else if (value_of(a, "--center", v)) {
      if (v == "header") {
        o.center = FitOptions::Center::kHeader;
      } else if (v == "fit") {
        o.center = FitOptions::Center::kFit;
      } else if (read_pair(v, o.given_center.north, o.given_center.east)) {
        o.center = FitOptions::Center::kGiven;
      } else {
        error = "--center=" + v + ": give North,East in FS units, header or fit";
        return false;
      }
    } else if (value_of(a, "--angle", v)) {
      double degrees = 0;
      if (!read_number(v, degrees)) {
        error = "--angle=" + v + ": give the angle in degrees, as in --angle=30";
        return false;
      }
      o.angle_given = true;
      o.angle_text = v;
    } else if (value_of(a, "--radius", v)) {
      double radius = 0;
      if (!read_number(v, radius) || radius < 0) {
        error = "--radius=" + v + ": give the radius in FS units, as in --radius=2.5";
        return false;
      }
      o.radius_text = v;
    } else if (value_of(a, "--exclude", v)) {
      for (char letter : v) {
        if (object_type_of_letter(letter) == nullptr) {
          error = "--exclude=" + v + ": \"" + std::string(1, letter) +
                  "\" names no object type (N P V D L R M G B)";
          return false;
        }
      }
      o.exclude += v;
    } else if (value_of(a, "--out", v) && !v.empty()) {
      o.out_dir = v;
    } else if (value_of(a, "--svg", v) && !v.empty()) {
      o.svg = v;
    } else {
      error = std::string(a) + " is no option of scnfit (scnfit --help lists them)";
      return false;
    }
  }
  if (o.help || o.version) return true;
  if (o.paths.empty()) {
    error = "name the scenery files or folders to turn (scnfit --help tells more)";
    return false;
  }
  if (o.angle_given && o.center == FitOptions::Center::kFit) {
    error = "--angle and --center=fit: a given angle leaves the center to be given too";
    return false;
  }
  return true;
}

void print_fit_help(RunContext& ctx) {
  emit(ctx, "%s",
       "Usage: scnfit [OPTION]... FILE|FOLDER...\n"
       "Find the turn that carries a scene onto what its author wants, report it with the scnturn\n"
       "command line that makes it, and with --apply make it. Every file named, and every .SC1 and\n"
       ".DY1 file of a folder named, turns by one angle about one center.\n"
       "\n"
       "What the scene should become (each may be repeated):\n"
       "  --runway=NUMBER:HEADING  every runway numbered NUMBER should point at HEADING degrees\n"
       "  --point=E,N:E2,N2        the position East E, North N (FS units) should land at E2, N2;\n"
       "                           it snaps to the nearest stored position within 0.5 FS units\n"
       "  --angle=DEGREES          no fit: turn by this angle, read as scnturn reads it\n"
       "The center of rotation:\n"
       "  --center=header          the header's boundary center of the first static file (default)\n"
       "  --center=N,E             North and East in FS units\n"
       "  --center=fit             found with the angle, from two points or more\n"
       "As scnturn's switches:\n"
       "  --radius=FS              /R: only objects within this radius of the center\n"
       "  --exclude=LETTERS        /X: leave these object types as they are (N P V D L R M G B)\n"
       "  --dynamic                /D: also each static file's .DY1 beside it, in any letter case\n"
       "Output:\n"
       "  --apply                  write the turned files (the report alone otherwise)\n"
       "  --out=DIR                write them into DIR (made if missing), not beside each input\n"
       "  --json                   the report as one JSON object\n"
       "  --svg=FILE               the map of the first file, with what was wanted drawn on it\n"
       "                           (--svg=- on standard output, the report then on standard error)\n"
       "  --help, --version\n"
       "  --                       ends the options: every argument after it is a path\n"
       "\n"
       "Exit status: 0 done; 1 a file cannot be read; 2 not a scenery file; 3 a dynamic file with no\n"
       "center; 4 a refused command line or output; 5 an output not written, or two inputs with one\n"
       "output; 6 a file too large or short; 7 standard output failed; 8 no runway has the number;\n"
       "9 too few points; 10 the wanted positions need a change of scale; 11 they need a shift.\n");
}

namespace {

// ---- The files ------------------------------------------------------------------

struct InputFile {
  std::string path;    // as given or found
  std::string output;  // where the turned file goes
  std::vector<uint8_t> bytes;
  uint16_t kind = 0;
  int status = kExitDone;
  bool written = false;
};

// Where a path's own name begins.
size_t own_name_at(const std::string& path) { return platform::folder_length(path.c_str()); }

// A name in a folder: the folder as given, a '/' unless it ends in one.
std::string in_folder(const std::string& folder, const std::string& name) {
  bool ends_in_separator = !folder.empty() && own_name_at(folder) == folder.size() && folder.back() != ':';
  return folder.empty() || ends_in_separator ? folder + name : folder + "/" + name;
}

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string extension_of(const std::string& name) {
  size_t dot = name.find('.');
  return dot == std::string::npos ? "" : lower(name.substr(dot + 1));
}

// A path without its "." folders and doubled slashes: two spellings of one
// path meet under it.
std::string path_key(const std::string& path) {
  std::string key;
  for (size_t i = 0; i < path.size();) {
    if (path.compare(i, 2, "./") == 0 && (i == 0 || path[i - 1] == '/')) {
      i += 2;
    } else if (path[i] == '/' && !key.empty() && key.back() == '/') {
      ++i;
    } else {
      key += path[i++];
    }
  }
#ifdef _WIN32
  key = lower(key);  // Windows names do not depend on letter case
#endif
  return key;
}

std::string output_path(const std::string& input, const std::string& out_dir) {
  size_t own = own_name_at(input);
  auto settings = std::make_unique<RunSettings>();
  FixedText<kNameLimit> name;
  make_output_name(*settings, name, input.c_str() + own);
  return in_folder(out_dir.empty() ? input.substr(0, own) : out_dir, name.c_str());
}

// A folder's regular files as listed once: by name, and by the name in small
// letters (where --dynamic looks for a static file's .DY1).
struct FolderListing {
  int error = 0;
  std::vector<std::string> names, others;  // others: neither folders nor regular files
  std::multimap<std::string, std::string> by_lower_name;
};

const FolderListing& listing_of(std::map<std::string, FolderListing>& listings, const std::string& folder) {
  auto found = listings.find(folder);
  if (found != listings.end()) return found->second;
  FolderListing& l = listings[folder];
  l.error = platform::list_folder(folder.empty() ? "." : folder.c_str(), l.names, &l.others);
  for (const std::string& name : l.names) l.by_lower_name.emplace(lower(name), name);
  return l;
}

bool is_scenery_name(const std::string& name) {
  std::string ext = extension_of(name);
  return ext == "sc1" || ext == "dy1";
}

// A FIFO or a device named like scenery would hold the run for ever, or read
// as no file of the format.
void pass_over_others(RunContext& ctx, const std::string& folder, const FolderListing& l,
                      const std::string& lower_name, std::set<std::string>& said) {
  for (const std::string& name : l.others) {
    std::string path = in_folder(folder, name);
    if ((lower_name.empty() ? is_scenery_name(name) : lower(name) == lower_name) && said.insert(path).second)
      explain(ctx, "%s: not a regular file, passed over", path.c_str());
  }
}

// The files of the paths: each file as given, each folder's .SC1 and .DY1
// files by name; with --dynamic each static file's .DY1 beside it. Each
// folder is listed once, however many of its files ask for their .DY1.
bool gather_files(RunContext& ctx, const FitOptions& o, std::vector<InputFile>& files) {
  std::vector<std::string> paths;
  for (const std::string& given : o.paths) {
    std::vector<std::string> matches;
    if (platform::expand_pattern(given.c_str(), matches)) {
      if (matches.empty()) explain(ctx, "%s: no file matches", given.c_str());
      paths.insert(paths.end(), matches.begin(), matches.end());
    } else {
      paths.push_back(given);
    }
  }
  std::map<std::string, FolderListing> listings;
  std::set<std::string> passed_over;
  std::vector<std::string> named;
  for (const std::string& path : paths) {
    if (!platform::is_folder(path.c_str())) {
      named.push_back(path);
      continue;
    }
    const FolderListing& l = listing_of(listings, path);
    if (l.error != 0) {
      explain(ctx, "%s: %s", path.c_str(), platform::error_text(l.error));
      return false;
    }
    for (const std::string& name : l.names)
      if (is_scenery_name(name)) named.push_back(in_folder(path, name));
    pass_over_others(ctx, path, l, "", passed_over);
  }
  std::set<std::string> seen;
  auto add = [&](const std::string& path) {
    if (!seen.insert(path_key(path)).second) return;  // named twice
    if (is_earlier_output(path.c_str() + own_name_at(path))) {
      explain(ctx, "%s: an earlier output (its stem ends in @), skipped", path.c_str());
      return;
    }
    files.push_back({path, output_path(path, o.out_dir), {}, 0, kExitDone, false});
  };
  for (const std::string& path : named) {
    add(path);
    size_t own = own_name_at(path);
    if (!o.dynamic || extension_of(path.substr(own)) == "dy1") continue;
    // The related dynamic file: the stem and .DY1, in any letter case.
    std::string wanted = lower(path.substr(own, path.find('.', own) - own)) + ".dy1";
    std::string folder = path.substr(0, own);
    const FolderListing& l = listing_of(listings, folder);
    auto [first, last] = l.by_lower_name.equal_range(wanted);
    for (auto it = first; it != last; ++it) add(folder + it->second);
    pass_over_others(ctx, folder, l, wanted, passed_over);
  }
  return true;
}

// ---- Turning in memory -------------------------------------------------------------

// Every event of a walk, in its order.
void keep_event(void* user, const PointEvent& e) {
  static_cast<std::vector<PointEvent>*>(user)->push_back(e);
}

struct Turn {
  std::string angle_text;
  double north = 0, east = 0;  // internal units, whole
  std::string radius_text, exclude;
};

// scnturn's switches of a turn, in the order the printed command gives them.
std::vector<std::string> switch_words(const Turn& t) {
  char n[40], e[40];
  std::snprintf(n, sizeof n, "/N%.0f", t.north);
  std::snprintf(e, sizeof e, "/E%.0f", t.east);
  std::vector<std::string> words{n, e};
  if (!t.radius_text.empty()) words.push_back("/R" + t.radius_text);
  if (!t.exclude.empty()) words.push_back("/X" + t.exclude);
  return words;
}

// One run context for every turn, as scnturn's passes share theirs; its
// walks say nothing on standard output.
struct Turner {
  std::unique_ptr<RunContext> ctx = std::make_unique<RunContext>();
  std::unique_ptr<Writer> quiet = std::make_unique<Writer>();
  explicit Turner(const RunContext& outer) {
    quiet->discard_output = true;
    quiet->err = outer.writer->err;
    quiet->program = outer.writer->program;
    ctx->writer = quiet.get();
  }
};

// The file's bytes turned as scnturn turns them with these switches, and
// when asked every event of the walk. Returns kContinue or scnturn's exit
// code.
int turn_file(Turner& turner, const std::vector<uint8_t>& bytes, const std::string& path, const Turn& t,
              std::vector<uint8_t>* turned, std::vector<PointEvent>* events, Observer* watch = nullptr) {
  RunContext& ctx = *turner.ctx;
  begin_run(ctx);
  std::vector<std::string> words = switch_words(t);
  std::vector<const char*> argv{"scnturn"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  parse_switches(ctx.settings, ctx.rotation, static_cast<int>(argv.size()), argv.data());
  set_up_angle(ctx.rotation, decimal_value(t.angle_text.c_str()));
  ctx.settings.input_name.assign(path.c_str() + own_name_at(path));
  std::copy(bytes.begin(), bytes.end(), ctx.image.buffer.begin());
  std::fill(ctx.image.buffer.begin() + static_cast<long>(bytes.size()), ctx.image.buffer.end(), uint8_t{0});
  ctx.image.loaded_length = static_cast<uint16_t>(bytes.size());
  Observer observer{keep_event, events};
  ctx.observer = events != nullptr ? &observer : watch;
  int code = rotate_loaded_image(ctx);
  ctx.observer = nullptr;
  if (code != kContinue) return code;
  if (turned != nullptr) turned->assign(ctx.image.buffer.begin(), ctx.image.buffer.begin() + bytes.size());
  return kContinue;
}

bool is_position(PointKind k) {
  return k != PointKind::kHeading && k != PointKind::kText && k != PointKind::kObjectStart;
}

int bcd_number(int designation) { return (designation >> 4) * 10 + (designation & 15); }

// ---- The constraints ------------------------------------------------------------------

struct Where {
  size_t file = 0, event = 0;
};

struct Constraint {
  bool runway = false;
  std::string text;  // the option's value
  // A point: where it was (snapped or as given), where it is wanted.
  FitPosition from, want, got;
  bool snapped = false;
  Where at;
  std::string snapped_to;  // "navaid 2, record 0x05 of the object at 0x0022 of ", the file's path after it
  // A runway: its heading before, wanted and after.
  int number = 0;
  double from_heading = 0, want_heading = 0, got_heading = 0;
  int decimals = 3;  // of the turn it asks for
  double error = 0;  // FS units or degrees
};

std::string type_name(uint16_t code) {
  const ObjectType* t = object_type(code);
  if (t == nullptr) return "moving object";
  return t->map_class;
}

// Which object of its type, counted from 1, the event belongs to.
size_t object_number(const std::vector<PointEvent>& events, size_t index) {
  size_t number = 0;
  const PointEvent& e = events[index];
  std::set<uint32_t> seen;
  for (size_t i = 0; i <= index; ++i) {
    const PointEvent& o = events[i];
    if (o.object_type != e.object_type) continue;
    uint32_t key = static_cast<uint32_t>(o.object_start) << 16 | o.object_end;
    if (seen.insert(key).second) ++number;
  }
  return number;
}

void snap(Constraint& c, const std::vector<std::vector<PointEvent>>& surveys) {
  double best = kSnapDistance * kSnapDistance;
  for (size_t f = 0; f < surveys.size(); ++f) {
    for (size_t i = 0; i < surveys[f].size(); ++i) {
      const PointEvent& e = surveys[f][i];
      if (!is_position(e.kind)) continue;
      double de = e.east_before / kFs - c.from.east, dn = e.north_before / kFs - c.from.north;
      double d = de * de + dn * dn;
      // At one distance, the first finer than an area record's whole FS units.
      bool finer = c.snapped && d == best && surveys[c.at.file][c.at.event].kind == PointKind::kArea &&
                   e.kind != PointKind::kArea;
      if (d < best || (d == best && !c.snapped) || finer) {
        best = d;
        c.snapped = true;
        c.at = {f, i};
      }
    }
  }
  if (!c.snapped) return;
  const PointEvent& e = surveys[c.at.file][c.at.event];
  c.from = {e.east_before / kFs, e.north_before / kFs};
  char text[200];
  std::snprintf(text, sizeof text, "%s %zu, record 0x%02X of the object at 0x%04X of ",
                type_name(e.object_type).c_str(), object_number(surveys[c.at.file], c.at.event),
                unsigned{e.code}, unsigned{e.object_start});
  c.snapped_to = text;
}

// ---- The angle's text ------------------------------------------------------------------

// The shortest decimal text of the angle whose turn gives every file the
// same bytes as the angle's full text.
//
// A text whose angle moves some turned 32-bit position by more than three
// internal units from where the full text puts it changes that position's
// stored bytes (one of its two coordinates moves by more than two, and the
// stored integer follows the coordinate), so it is passed over without a turn.
std::string shortest_angle_text(Turner& turner, std::vector<InputFile>& files, Turn turn, double degrees,
                                const std::vector<std::vector<uint8_t>>& full,
                                const std::vector<std::vector<PointEvent>>& surveys) {
  double farthest = 0;  // internal units from the center
  for (const std::vector<PointEvent>& events : surveys) {
    for (const PointEvent& e : events) {
      if (e.kind != PointKind::kReference || e.skip != Skip::kNone) continue;
      double de = e.east_before - turn.east, dn = e.north_before - turn.north;
      farthest = std::max(farthest, std::sqrt(de * de + dn * dn));
    }
  }
  std::set<double> tried;
  for (int decimals = 0; decimals <= 17; ++decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, degrees);
    turn.angle_text = text;
    double value = decimal_value(text);
    double off = value - degrees;
    if (off == 0) return text;
    if (farthest * std::fabs(off) * (3.141592653589793 / 180) > 3) continue;
    if (!tried.insert(value).second) continue;  // "33.3", "33.30", ...: one angle, turned once
    bool same = true;
    for (size_t f = 0; f < files.size() && same; ++f) {
      if (files[f].status != kExitDone) continue;
      std::vector<uint8_t> bytes;
      same = turn_file(turner, files[f].bytes, files[f].path, turn, &bytes, nullptr) == kContinue &&
             bytes == full[f];
    }
    if (same) return text;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", degrees);
  return text;
}

// ---- The report ------------------------------------------------------------------------

// A JSON string of a text's bytes: its UTF-8 letters as they are, and a byte
// that is no part of one (a name cut inside a letter) as the lone surrogate
// U+DC80 + byte, which a reader turns back into the byte (Python's
// "surrogateescape" does), so that the report stays valid UTF-8 and loses
// nothing.
std::string json_text(const std::string& text) {
  std::string out = "\"";
  const auto* p = reinterpret_cast<const unsigned char*>(text.c_str());
  for (size_t i = 0; i < text.size();) {
    unsigned c = p[i];
    size_t letter = c >= 0x80 ? utf8_length(p + i) : 1;
    if (c >= 0x80 && letter == 0) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", 0xDC00 + c);
      out += code;
      ++i;
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", c);
      out += code;
      ++i;
    } else {
      out.append(text, i, letter);
      i += letter;
    }
  }
  return out + "\"";
}

std::string position_json(FitPosition p) { return "[" + fixed(p.east, 6) + ", " + fixed(p.north, 6) + "]"; }

std::vector<std::string> command_of(const InputFile& f, const Turn& turn) {
  std::vector<std::string> args{f.path.substr(own_name_at(f.path)), turn.angle_text};
  for (const std::string& w : switch_words(turn)) args.push_back(w);
  return args;
}

// How the text report writes a name: on a terminal its control characters
// shown as '?', as scnturn's listing shows them; then quoted for the shell
// that the commands are pasted into.
struct ReportNames {
  bool on_terminal;
  Shell shell;
  std::string shown(const std::string& name) const {
    if (!on_terminal) return name;
    auto room = std::make_unique<ShownName>();
    return terminal_name(name.c_str(), *room);
  }
  std::string word(const std::string& w) const { return command_word(shown(w), shell); }
  std::string text(const std::string& name) const { return name_in_text(shown(name), shell); }
};

std::string report_text(const FitOptions& o, const std::vector<Constraint>& constraints,
                        const std::vector<InputFile>& files, const Turn& turn, double degrees,
                        const std::string& center_file, bool on_terminal) {
  ReportNames names{on_terminal, platform::shell_is_command_prompt() ? Shell::kCommandPrompt : Shell::kPosix};
  std::string r;
  r += "Center of rotation: North " + fixed(turn.north / kFs, 5) + ", East " + fixed(turn.east / kFs, 5) +
       " FS units (/N" + fixed(turn.north, 0) + " /E" + fixed(turn.east, 0) + "), " +
       (center_file.empty() ? std::string(o.center == FitOptions::Center::kFit ? "fitted" : "as given")
                            : "from the header of " + names.text(center_file)) +
       "\n";
  for (const Constraint& c : constraints) {
    if (c.runway) {
      r += std::string("Runway ") + (c.number < 10 ? "0" : "") + std::to_string(c.number) + ": heading " +
           fixed(c.from_heading, 3) + ", wanted " + fixed(c.want_heading, 3) + ", now " +
           fixed(c.got_heading, 3) + ": off by " + fixed(c.error, 3) + " degrees\n";
    } else {
      r += "Point E " + fixed(c.from.east, 5) + ", N " + fixed(c.from.north, 5) + " (" +
           (c.snapped ? c.snapped_to + names.text(files[c.at.file].path)
                      : std::string("nothing stored within 0.5 FS units: as given")) +
           "): wanted E " + fixed(c.want.east, 5) + ", N " + fixed(c.want.north, 5) + ", now E " +
           fixed(c.got.east, 5) + ", N " + fixed(c.got.north, 5) + ": off by " + fixed(c.error, 5) +
           " FS units (" + fixed(c.error * kMetresPerFs, 1) + " m)\n";
    }
  }
  r += "Angle: " + turn.angle_text + " degrees";
  if (!o.angle_given) r += " (fitted: " + full(degrees) + ")";
  r += "\n";
  const std::string comment = std::string("   ") + comment_start(names.shell);
  for (const InputFile& f : files) {
    std::string command = "scnturn";
    for (const std::string& w : command_of(f, turn)) command.append(1, ' ').append(names.word(w));
    r += command;
    if (f.status != kExitDone) {
      r += comment + "not turned: exit " + std::to_string(f.status);
    } else if (f.written) {
      r += comment + "written to " + names.text(f.output);
    } else if (!o.apply) {
      r += comment + "in the folder of " + names.text(f.path);
    }
    r += "\n";
  }
  return r;
}

std::string report_json(const std::vector<Constraint>& constraints, const std::vector<InputFile>& files,
                        const std::vector<std::vector<PointEvent>>& surveys, const Turn& turn, double degrees,
                        const char* center_kind) {
  std::string r = "{\n";
  r += "  \"angle\": " + full(degrees) + ",\n";
  r += "  \"angle_text\": " + json_text(turn.angle_text) + ",\n";
  r += "  \"north\": " + fixed(turn.north, 0) + ",\n";
  r += "  \"east\": " + fixed(turn.east, 0) + ",\n";
  r += std::string("  \"center\": \"") + center_kind + "\",\n";
  // Every runway the files store, as the listing shows it: what --runway can name.
  r += "  \"runways\": [";
  bool first = true;
  for (size_t f = 0; f < surveys.size(); ++f) {
    for (const PointEvent& e : surveys[f]) {
      if (e.kind != PointKind::kHeading || e.designation_before < 0) continue;
      r += first ? "\n" : ",\n";
      first = false;
      r += "    {\"file\": " + json_text(files[f].path) +
           ", \"number\": " + std::to_string(bcd_number(e.designation_before)) +
           ", \"heading\": " + fixed(e.heading_before, 3) +
           ", \"at\": " + position_json({e.east_before / kFs, e.north_before / kFs}) + "}";
    }
  }
  r += first ? "],\n" : "\n  ],\n";
  r += "  \"constraints\": [";
  for (size_t i = 0; i < constraints.size(); ++i) {
    const Constraint& c = constraints[i];
    r += i == 0 ? "\n" : ",\n";
    if (c.runway) {
      r += "    {\"kind\": \"runway\", \"number\": " + std::to_string(c.number) +
           ", \"from\": " + fixed(c.from_heading, 6) + ", \"want\": " + fixed(c.want_heading, 6) +
           ", \"got\": " + fixed(c.got_heading, 6) + ", \"error\": " + fixed(c.error, 6) + "}";
    } else {
      r += "    {\"kind\": \"point\", \"from\": " + position_json(c.from) +
           ", \"want\": " + position_json(c.want) + ", \"got\": " + position_json(c.got) +
           ", \"error\": " + fixed(c.error, 6) + ", \"error_m\": " + fixed(c.error * kMetresPerFs, 3) +
           ", \"snapped\": " +
           (c.snapped ? json_text(c.snapped_to + files[c.at.file].path) : std::string("null")) + "}";
    }
  }
  r += constraints.empty() ? "],\n" : "\n  ],\n";
  r += "  \"files\": [";
  for (size_t i = 0; i < files.size(); ++i) {
    const InputFile& f = files[i];
    r += i == 0 ? "\n" : ",\n";
    r += "    {\"input\": " + json_text(f.path) + ", \"outputs\": [" + json_text(f.output) +
         "], \"written\": " + (f.written ? "true" : "false") + ", \"status\": " + std::to_string(f.status) +
         ", \"command\": [";
    std::vector<std::string> args = command_of(f, turn);
    for (size_t a = 0; a < args.size(); ++a) {
      if (a > 0) r += ", ";
      r += json_text(args[a]);
    }
    r += "]}";
  }
  r += files.empty() ? "]\n" : "\n  ]\n";
  r += "}\n";
  return r;
}

// ---- Writing -------------------------------------------------------------------------------

// A whole file written through a temporary file renamed into place.
int write_whole(RunContext& ctx, const std::string& path, const uint8_t* data, size_t length) {
  WholeWrite written = write_through_temporary(path.c_str(), data, length);
  if (written.error == 0) return kExitDone;
  explain(ctx, "%s: %s", path.c_str(), platform::error_text(written.error));
  return kExitUnwritable;
}

int write_output(RunContext& ctx, InputFile& f, const std::vector<uint8_t>& bytes) {
  int code = write_whole(ctx, f.output, bytes.data(), bytes.size());
  f.written = code == kExitDone;
  return code;
}

// scnplot's map of the first file turned, with what was wanted drawn on it;
// empty when no file turned.
std::string fit_map(Turner& turner, const std::vector<InputFile>& files, const Turn& turn,
                    const std::vector<Constraint>& constraints,
                    const std::vector<std::vector<PointEvent>>& landed) {
  size_t first = 0;
  while (first < files.size() && files[first].status != kExitDone) ++first;
  if (first == files.size()) return "";
  auto map = std::make_unique<MapData>();
  auto collector = std::make_unique<MapCollector>();
  collector->data = map.get();
  collector->slot = &turner.ctx->observer;
  Observer watch = collector_observer(*collector);
  turn_file(turner, files[first].bytes, files[first].path, turn, nullptr, nullptr, &watch);
  // What the turn left whole, drawn where the file keeps it, as scnplot draws it.
  if (turner.ctx->file_kind == kStaticKind) survey_skipped(*turner.ctx, files[first].bytes, *map);
  const RotationSetup& r = turner.ctx->rotation;
  map->degrees = r.degrees;
  map->sin_a = r.sin_a;
  map->cos_a = r.cos_a;
  map->center_known = true;
  map->center_north = r.center_north;
  map->center_east = r.center_east;
  map->radius_limited = r.radius_limited;
  map->radius = r.radius;
  map->title = files[first].path + " turned by " + fixed(r.degrees, 4) + " degrees, as scnfit found";
  for (const Constraint& c : constraints) {
    WantedMark mark;
    if (c.runway) {
      if (c.at.file != first) continue;
      const PointEvent& e = landed[c.at.file][c.at.event];
      mark = {e.east_before, e.north_before, 0, 0, true, c.want_heading};
    } else {
      if (c.snapped && c.at.file != first) continue;
      mark = {c.got.east * kFs, c.got.north * kFs, c.want.east * kFs, c.want.north * kFs, false, 0};
    }
    map->wanted.push_back(mark);
  }
  return svg_map_text(*map);
}

// The map is an output of the run like the turned files: never in place of
// an input or of an output of the run, however the name is spelt, and never
// in place of anything but a regular file (a device, a FIFO, a link) that a
// rename would replace. 0, or the exit code of a map not written.
int refuse_map_path(RunContext& ctx, const std::vector<InputFile>& files, const std::string& path) {
  const std::string key = path_key(path);
  for (const InputFile& f : files) {
    for (const std::string* other : {&f.path, &f.output}) {
      if (key != path_key(*other) && !platform::same_file(path.c_str(), other->c_str())) continue;
      explain(ctx, "--svg=%s: the map would replace %s %s: not written", path.c_str(),
              other == &f.path ? "the input" : "the output", other->c_str());
      return kExitUnwritable;
    }
  }
  if (int error = platform::check_replaceable(path.c_str())) {
    explain(ctx, "--svg=%s: %s: the map is not written there (--svg=- writes it to standard output)",
            path.c_str(), platform::error_text(error));
    return kExitUnwritable;
  }
  return kExitDone;
}

int write_fit_map(RunContext& ctx, const std::vector<InputFile>& files, const std::string& path,
                  const std::string& svg) {
  if (svg.empty()) return kExitDone;
  if (path == "-") {
    emit(ctx, "%s", svg.c_str());
    return kExitDone;
  }
  if (int code = refuse_map_path(ctx, files, path)) return code;
  return write_whole(ctx, path, reinterpret_cast<const uint8_t*>(svg.data()), svg.size());
}

// The report on standard output, or on standard error where the map takes
// standard output.
void write_report(RunContext& ctx, const std::string& report, bool to_error_stream) {
  if (!to_error_stream) {
    emit(ctx, "%s", report.c_str());
    return;
  }
  flush_output(ctx);
  const Sink& err = ctx.writer->err;
  if (err.write != nullptr) err.write(err.user, report.data(), report.size());
}

}  // namespace

int run_fit(RunContext& ctx, const FitOptions& o) {
  std::vector<InputFile> files;
  if (!gather_files(ctx, o, files)) return kExitCantRead;
  if (files.empty()) {
    explain(ctx, "no scenery file to turn");
    return kExitCantRead;
  }
  // Read every file, its output known, so that no output is its input. One
  // buffer takes each read; a file keeps its own bytes only.
  std::set<std::string> outputs;
  std::vector<uint8_t> buffer(size_t{kCapacity} + 1);
  for (InputFile& f : files) {
    platform::InputRead read =
        platform::read_input(f.path.c_str(), f.output.c_str(), buffer.data(), buffer.size(), true);
    if (read.same_file || f.output == f.path) {
      explain(ctx, "%s: its output %s is the file itself", f.path.c_str(), f.output.c_str());
      f.status = kExitRefused;
    } else if (read.error != 0) {
      explain(ctx, "%s: %s", f.path.c_str(), platform::error_text(read.error));
      f.status = kExitCantRead;
    } else if (read.length > kCapacity) {
      explain(ctx, "%s: more than %u bytes, too large for a scenery file", f.path.c_str(),
              unsigned{kCapacity});
      f.status = kExitBadSize;
    } else if (read.length < kKindWordEnd) {
      explain(ctx, "%s: too short for a scenery file (%zu bytes)", f.path.c_str(), read.length);
      f.status = kExitBadSize;
    } else if (!outputs.insert(path_key(f.output)).second) {
      explain(ctx, "%s: its output %s is another input's: not turned", f.path.c_str(), f.output.c_str());
      f.status = kExitUnwritable;
    }
    if (f.status == kExitDone) {
      f.bytes.assign(buffer.begin(), buffer.begin() + static_cast<long>(read.length));
      f.kind = static_cast<uint16_t>(f.bytes[kKindWordOffset] | f.bytes[kKindWordOffset + 1] << 8);
    }
  }

  int unread = kExitDone;  // the worst of files that cannot be turned at all
  bool any_read = false;
  for (const InputFile& f : files) {
    any_read |= f.status == kExitDone;
    unread = std::max(unread, f.status);
  }
  if (!any_read) return unread;

  // The center: given, the first static file's header, or fitted below.
  Turn turn;
  turn.radius_text = o.radius_text;
  turn.exclude = o.exclude;
  turn.angle_text = "0";
  const char* center_kind = "given";
  std::string center_file;  // the file whose header gives the center
  const InputFile* first_static = nullptr;
  for (const InputFile& f : files)
    if (f.status == kExitDone && f.kind == kStaticKind && first_static == nullptr) first_static = &f;
  if (o.center == FitOptions::Center::kHeader) {
    if (first_static == nullptr) {
      explain(ctx, "no static file gives a header center: a dynamic file alone needs --center=N,E");
      return kExitNoCenter;
    }
    std::vector<uint8_t> header(first_static->bytes);
    if (header.size() < 34) {
      explain(ctx, "%s: too short for a static header", first_static->path.c_str());
      return kExitBadSize;
    }
    auto image = std::make_unique<SceneryImage>();
    std::copy(header.begin(), header.end(), image->buffer.begin());
    image->loaded_length = static_cast<uint16_t>(header.size());
    turn.north = coord_from_long(*image, 30);
    turn.east = coord_from_long(*image, 26);
    center_kind = "header";
    center_file = first_static->path;
  } else if (o.center == FitOptions::Center::kGiven) {
    double n = o.given_center.north * kFs, e = o.given_center.east * kFs;
    if (!(n >= 0 && n < 4294967296.0 && e >= 0 && e < 4294967296.0)) {
      explain(ctx, "--center: North and East lie from 0 to 65536 FS units");
      return kExitRefused;
    }
    turn.north = nearest_whole(n);
    turn.east = nearest_whole(e);
  }

  // What the files store, from a walk at no angle.
  Turner turner(ctx);
  std::vector<std::vector<PointEvent>> surveys(files.size());
  int worst = kExitDone;
  for (size_t i = 0; i < files.size(); ++i) {
    InputFile& f = files[i];
    if (f.status != kExitDone) continue;
    int code = turn_file(turner, f.bytes, f.path, turn, nullptr, &surveys[i]);
    if (code != kContinue) {
      // The walk has said why of a kind word that is neither.
      if (code != kExitUnknownKind)
        explain(ctx, "%s: %s", f.path.c_str(),
                code == kExitBadSize ? "too short for a scenery file" : "cannot be turned");
      f.status = code;
    }
  }

  // The constraints, snapped.
  std::vector<Constraint> constraints;
  for (const FitOptions::Point& p : o.points) {
    Constraint c;
    c.text = p.text;
    c.from = p.from;
    c.want = p.want;
    snap(c, surveys);
    constraints.push_back(c);
  }
  for (const FitOptions::Runway& w : o.runways) {
    bool found = false;
    for (size_t f = 0; f < surveys.size(); ++f) {
      for (size_t i = 0; i < surveys[f].size(); ++i) {
        const PointEvent& e = surveys[f][i];
        if (e.kind != PointKind::kHeading || e.designation_before < 0 ||
            bcd_number(e.designation_before) != w.number)
          continue;
        Constraint c;
        c.runway = true;
        c.text = w.text;
        c.number = w.number;
        // As the listing prints it, to three decimals: the heading the
        // author read there.
        c.from_heading = decimal_value(fixed(e.heading_before, 3).c_str());
        c.want_heading = w.heading;
        c.decimals = std::max(3, decimals_of(w.heading_text));
        c.at = {f, i};
        constraints.push_back(c);
        found = true;
      }
    }
    if (!found) {
      explain(ctx, "--runway=%s: no runway of the files is numbered %02d", w.text.c_str(), w.number);
      return kExitNoSuchRunway;
    }
  }

  // The fit.
  double degrees = 0;
  if (o.angle_given) {
    degrees = decimal_value(o.angle_text.c_str());
  } else {
    std::vector<PointWanted> points;
    std::vector<RunwayWanted> runways;
    for (const Constraint& c : constraints) {
      if (c.runway) {
        runways.push_back({c.from_heading, c.want_heading, c.decimals});
      } else {
        points.push_back({c.from, c.want});
      }
    }
    TurnFit fit = o.center == FitOptions::Center::kFit
                      ? fit_turn_and_center(points, runways)
                      : fit_turn_about({turn.east / kFs, turn.north / kFs}, points, runways);
    switch (fit.refusal) {
      case FitRefusal::kNone:
        break;
      case FitRefusal::kTooFew:
        explain(ctx, o.center == FitOptions::Center::kFit
                         ? "--center=fit needs two points or more, apart from each other"
                         : "nothing to fit: give --runway or --point (or --angle)");
        return kExitTooFew;
      case FitRefusal::kScale:
        explain(ctx,
                "the wanted positions lie %.1f%% %s apart than the stored ones: no turn changes distances",
                (fit.scale > 1 ? fit.scale - 1 : 1 - fit.scale) * 100, fit.scale > 1 ? "farther" : "nearer");
        return kExitScale;
      case FitRefusal::kShift:
        explain(ctx,
                "the wanted positions need a shift, which no turn about a center inside the format's range "
                "gives");
        return kExitShift;
    }
    degrees = fit.degrees;
    if (o.center == FitOptions::Center::kFit) {
      turn.north = nearest_whole(fit.center.north * kFs);
      turn.east = nearest_whole(fit.center.east * kFs);
      center_kind = "fit";
    }
  }

  // The bytes of the full angle, and the shortest text that gives them.
  char full_text[64];
  std::snprintf(full_text, sizeof full_text, "%.17g", degrees);
  turn.angle_text = o.angle_given ? o.angle_text : full_text;
  std::vector<std::vector<uint8_t>> turned(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].status != kExitDone) continue;
    int code = turn_file(turner, files[i].bytes, files[i].path, turn, &turned[i], nullptr);
    if (code != kContinue) files[i].status = code;
  }
  if (!o.angle_given) turn.angle_text = shortest_angle_text(turner, files, turn, degrees, turned, surveys);

  // Where each constraint landed, read back from the turned bytes.
  std::vector<std::vector<PointEvent>> landed(files.size());
  for (Constraint& c : constraints) {
    bool stored = c.runway || c.snapped;
    if (stored && landed[c.at.file].empty()) {  // a walk at no angle reads the turned bytes
      Turn still = turn;
      still.angle_text = "0";
      turn_file(turner, turned[c.at.file], files[c.at.file].path, still, nullptr, &landed[c.at.file]);
    }
    if (c.runway) {
      c.got_heading = landed[c.at.file][c.at.event].heading_before;
      c.error = half_turn_range(c.got_heading - c.want_heading);
    } else {
      if (c.snapped) {
        const PointEvent& e = landed[c.at.file][c.at.event];
        c.got = {e.east_before / kFs, e.north_before / kFs};
      } else {
        c.got = scnturn::turned(c.from, {turn.east / kFs, turn.north / kFs},
                                decimal_value(turn.angle_text.c_str()));
      }
      double de = c.got.east - c.want.east, dn = c.got.north - c.want.north;
      c.error = std::sqrt(de * de + dn * dn);
    }
  }

  // The files written.
  if (o.apply) {
    if (!o.out_dir.empty()) {
      if (int error = platform::make_folders(o.out_dir.c_str())) {
        explain(ctx, "%s: %s", o.out_dir.c_str(), platform::error_text(error));
        return kExitUnwritable;
      }
    }
    bool progress = platform::is_terminal(stderr) && files.size() > 1;
    for (size_t i = 0; i < files.size(); ++i) {
      if (progress) std::fprintf(stderr, "\rscnfit: %zu of %zu files", i + 1, files.size());
      if (files[i].status == kExitDone) files[i].status = write_output(ctx, files[i], turned[i]);
    }
    if (progress) std::fprintf(stderr, "\n");
  }
  for (const InputFile& f : files)
    if (f.status > worst) worst = f.status;
  if (!o.svg.empty()) {
    int code = write_fit_map(ctx, files, o.svg, fit_map(turner, files, turn, constraints, landed));
    if (code > worst) worst = code;
  }

  bool to_error_stream = o.svg == "-";
  bool on_terminal = to_error_stream ? platform::is_terminal(stderr) : ctx.writer->terminal_safe;
  write_report(ctx,
               o.json ? report_json(constraints, files, surveys, turn, degrees, center_kind)
                      : report_text(o, constraints, files, turn, degrees, center_file, on_terminal),
               to_error_stream);
  return worst;
}

}  // namespace scnturn
