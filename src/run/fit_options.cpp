/*
 * Turns the command line into a FitOptions, refusing with a message whatever it cannot use, and
 * prints the help. parse_fit_options has join_values make one word of each option and its value,
 * hands each word to the parser of its option, and ends with check_together. The parsers share
 * read_number, read_position and read_sigma; each returns false with error set, and the first
 * failure ends the reading. Magnetic headings and places in degrees are only stored at that stage,
 * because --origin and --variation may come later on the line. resolve_geo converts them
 * afterwards and so has to run before the wanted positions and headings are used.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "fit/constraints.h"
#include "image/format.h"
#include "listing/listing.h"
#include "run/command_line.h"
#include "run/fit_run.h"
#include "run/program.h"

namespace scnturn {

namespace {

// A number's whole text, read as scnturn reads its numbers: nothing may
// follow it, and it is finite (1e400 reads as infinity, which no fit and no
// JSON reader takes).
bool read_number(const std::string& text, double& value) {
  // An empty text is refused here, and the end pointer below refuses both a text with no number at
  // its start (end still at the beginning) and one with something after it: "12x" stops at the x,
  // which is not the terminator.
  if (text.empty()) return false;
  const char* end = nullptr;
  value = decimal_prefix(text.c_str(), &end);
  return end != text.c_str() && *end == '\0' && std::isfinite(value);
}

// A position's number's label, 'N' or 'E' in either letter case; 0 for none.
char label_of(const std::string& number) {
  // Only the first character is looked at, so the e of an exponent, as in 1e3, is never taken for
  // East.
  char c = number.empty() ? '\0' : number[0];
  if (c == 'n' || c == 'N') return 'N';
  if (c == 'e' || c == 'E') return 'E';
  return 0;
}

// "A,B" into a position, North first or East first as the option takes it,
// or both numbers labelled in either order ("N15000,E21000",
// "E21000,N15000"). False for text that is no pair, with `why` set where it
// is the labels that are wrong (one of the two labelled, or one label twice).
bool read_position(const std::string& text, bool north_first, FitPosition& p, std::string& why) {
  // The text is split at the first comma only. A third number stays in the second half ("1,2,3"
  // gives "1" and "2,3"), where read_number refuses it because a comma follows the 2.
  size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  std::string first = text.substr(0, comma), second = text.substr(comma + 1);
  char a = label_of(first), b = label_of(second);
  // One label alone is refused rather than the other being inferred. Setting why matters: the
  // callers print their general usage text when it is empty and this reason when it is not.
  if ((a == 0) != (b == 0)) {
    why = "\"" + text + "\": label both numbers, as in N15000,E21000, or neither";
    return false;
  }
  if (a != 0 && a == b) {
    why = "\"" + text + "\": " + std::string(1, a) + " twice: one number is North (N), the other East (E)";
    return false;
  }
  // Labels overrule the option's own order. "E21000,N15000" gives a = 'E', so north_is_first is
  // false even under --center, and 21000 goes to east, 15000 to north. Without labels
  // "21000,15000" is North 21000 for --center and East 21000 for --point.
  bool north_is_first = a == 0 ? north_first : a == 'N';
  double x = 0, y = 0;
  if (!read_number(first.substr(a == 0 ? 0 : 1), x) || !read_number(second.substr(b == 0 ? 0 : 1), y))
    return false;
  // p is written only here, once both numbers have been read, so a refused text leaves the
  // caller's position as it was.
  p.north = north_is_first ? x : y;
  p.east = north_is_first ? y : x;
  return true;
}

// The fit sums squared distances weighed 1/sigma^2 and squares those sums
// again: positions within a million FS units of 0 (16 times the format's
// range) and sigmas from 1e-12 to 1e12 keep every such figure far inside
// what a double carries.
constexpr double kFarthestPosition = 1e6, kLeastSigma = 1e-12, kMostSigma = 1e12;
// These two texts repeat the limits above in words; a change to kFarthestPosition, kLeastSigma or
// kMostSigma has to be made here as well.
constexpr const char* kPositionRange = ": a position lies from -1000000 to 1000000 FS units";
constexpr const char* kSigmaRange = "from 1e-12 to 1e12";

// Both ends count as inside: 1000000 passes, 1000000.5 does not.
bool is_position(FitPosition p) {
  return std::fabs(p.east) <= kFarthestPosition && std::fabs(p.north) <= kFarthestPosition;
}

// The digits after the decimal point of a number's text.
int decimals_of(const std::string& text) {
  // Digits are counted as typed, so trailing zeros count: "137.20" gives 2 and "137" gives 0. The
  // count stops at the first character that is no digit, such as an exponent's e.
  size_t point = text.find('.');
  if (point == std::string::npos) return 0;
  int count = 0;
  for (size_t i = point + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++count;
  return count;
}

// The '=' has to follow the name directly, so --out does not match "--output=x". An empty value
// still matches and gives an empty text; callers that need one test for it themselves. On false,
// value is left alone, which lets several calls be chained with || on one variable.
bool value_of(const char* arg, const char* name, std::string& value) {
  size_t length = std::strlen(name);
  if (std::strncmp(arg, name, length) != 0 || arg[length] != '=') return false;
  value = arg + length + 1;
  return true;
}

// A sigma's text after the constraint's last ':'; false for one that is no
// number in the fit's range.
bool read_sigma(const std::string& text, double& sigma) {
  // The lower limit also refuses 0 and negative sigmas, for which the weight 1/sigma^2 would make
  // no sense.
  return read_number(text, sigma) && sigma >= kLeastSigma && sigma <= kMostSigma;
}

// A runway's number as the listing shows it, 0 to 36.
bool read_runway_number(const std::string& text, int& number) {
  double value = 0;
  if (!read_number(text, value) || value != static_cast<int>(value) || value < 0 || value > 36) return false;
  number = static_cast<int>(value);
  return true;
}

// A runway by its two ends, "13:@LAT1,LON1,LAT2,LON2[:SIGMA]".
bool parse_runway_ends(const std::string& v, size_t colon, FitOptions::Runway& w, std::string& error) {
  // The caller has seen '@' right after the first colon, so the coordinates begin at colon + 2. In
  // "13:@47.4638,-122.3079,47.4312,-122.3080" the colon is at 2 and the ends start at 4; with no
  // second colon they run to the end of the text.
  size_t second = v.find(':', colon + 1);
  std::string ends = v.substr(colon + 2, second == std::string::npos ? second : second - colon - 2);
  // A comma not found is carried on as npos instead of being searched past: npos + 1 wraps to 0,
  // and the search would find the first comma again. c3 only proves that there are four fields; c2
  // is the one that parts the threshold from the far end.
  size_t c1 = ends.find(','), c2 = c1 == std::string::npos ? c1 : ends.find(',', c1 + 1);
  size_t c3 = c2 == std::string::npos ? c2 : ends.find(',', c2 + 1);
  if (!read_runway_number(v.substr(0, colon), w.number) || c3 == std::string::npos) {
    error = "--runway=" + v + ": give the runway's number and its two ends, the threshold of that number " +
            "first, as in --runway=13:@47.4638,-122.3079,47.4312,-122.3080";
    return false;
  }
  std::string why;
  if (!parse_geo(ends.substr(0, c2), w.ends[0], why) || !parse_geo(ends.substr(c2 + 1), w.ends[1], why)) {
    error = "--runway=" + v + ": " + why;
    return false;
  }
  // With by_ends set, resolve_geo later works out the heading and the middle. No heading was typed
  // whose decimals could be counted, so a fixed number of them is set.
  w.text = v;
  w.by_ends = true;
  w.decimals = 6;
  // Without a second colon w.sigma keeps the value that parse_runway gave it when it reset w.
  if (second != std::string::npos && !read_sigma(v.substr(second + 1), w.sigma)) {
    error = "--runway=" + v + ": the sigma after the ends is a number of degrees " + kSigmaRange;
    return false;
  }
  return true;
}

}  // namespace

// Reads both forms of --runway, and the character after the first colon decides: '@' means two
// ends, anything else a heading. w is reset first, so nothing of an earlier runway survives in it.
// order and words are left for the caller to fill in.
bool parse_runway(const std::string& v, FitOptions::Runway& w, std::string& error) {
  size_t colon = v.find(':'), second = colon == std::string::npos ? colon : v.find(':', colon + 1);
  w = FitOptions::Runway{};
  if (colon != std::string::npos && v.compare(colon + 1, 1, "@") == 0)
    return parse_runway_ends(v, colon, w, error);
  // For "13:137.2:0.5" the colons are at 2 and 8, so five characters from 3 are taken: "137.2".
  // Without any colon, colon + 1 wraps to 0 and the whole text is taken, but the test below then
  // refuses it before using it.
  std::string heading_text = v.substr(colon + 1, second == std::string::npos ? second : second - colon - 1);
  // A heading as painted and published: magnetic.
  bool magnetic = !heading_text.empty() && (heading_text.back() == 'M' || heading_text.back() == 'm');
  // The letter has to go before the number is read, since read_number takes nothing after the
  // digits; decimals_of then counts on the same shortened text.
  if (magnetic) heading_text.pop_back();
  double heading = 0;
  if (colon == std::string::npos || !read_runway_number(v.substr(0, colon), w.number) ||
      !read_number(heading_text, heading)) {
    error = "--runway=" + v +
            ": give the runway's number, 0 to 36 as the listing shows it, and the heading it " +
            "should have, as in --runway=13:137.2 (and its sigma in degrees, as in --runway=13:137.2:0.5)";
    return false;
  }
  // Far past a turn or two a heading is a slip of the keyboard, and its
  // difference from the stored one no longer holds a degree's fraction.
  if (!(heading >= -360 && heading <= 720)) {
    error = "--runway=" + v + ": the heading lies from -360 to 720 degrees";
    return false;
  }
  // For a magnetic runway this is still the magnetic heading; resolve_geo adds the variation and
  // clears the flag.
  w.heading = heading;
  w.decimals = decimals_of(heading_text);
  w.text = v;
  w.magnetic = magnetic;
  if (second != std::string::npos && !read_sigma(v.substr(second + 1), w.sigma)) {
    error = "--runway=" + v + ": the sigma after the heading is a number of degrees " + kSigmaRange;
    return false;
  }
  return true;
}

// Reads "E,N:E2,N2" or "E,N:@LAT,LON", each with an optional ":SIGMA". Unlabelled FS positions are
// East first here, the other way round from --origin and --center. p is reset at the start, so a
// sigma not given keeps the default of a fresh Point.
bool parse_point(const std::string& v, FitOptions::Point& p, std::string& error) {
  size_t colon = v.find(':'), second = colon == std::string::npos ? colon : v.find(':', colon + 1);
  p = FitOptions::Point{};
  p.text = v;
  // Without a colon this stays empty and the branches below refuse the text. For
  // "21001.5,15002:21002,15001.25:0.5" it is "21002,15001.25", the part between the two colons.
  std::string want = colon == std::string::npos
                         ? ""
                         : v.substr(colon + 1, second == std::string::npos ? second : second - colon - 1);
  std::string why;
  if (colon != std::string::npos && want.compare(0, 1, "@") == 0) {
    // Wanted in degrees, carried to FS units by --origin.
    if (!read_position(v.substr(0, colon), false, p.from, why) ||
        !parse_geo(want.substr(1), p.want_geo, why)) {
      // why is filled in by whichever of the two readers found a particular fault; if both left it
      // empty the text did not have the form at all, and the usage is shown.
      error = "--point=" + v + ": " +
              (why.empty() ? "give East,North where it is, FS units, and @LAT,LON where it should be" : why);
      return false;
    }
    // p.want holds no position yet. The flag makes resolve_geo compute it from want_geo, and
    // say_swapped_origin picks out these points by it.
    p.want_in_degrees = true;
  } else if (colon == std::string::npos || !read_position(v.substr(0, colon), false, p.from, why) ||
             !read_position(want, false, p.want, why)) {
    error = "--point=" + v + ": " +
            (why.empty() ? "give East,North where it is and East,North where it should be, FS units, as in "
                           "--point=21001.5,15002:21002,15001.25 (and its sigma, as in ...:0.5)"
                         : why);
    return false;
  }
  if (second != std::string::npos && !read_sigma(v.substr(second + 1), p.sigma)) {
    error = "--point=" + v + ": the sigma after the wanted position is a number of FS units " + kSigmaRange;
    return false;
  }
  // A place wanted in degrees has no FS position before resolve_geo has run, so only its from
  // position can be checked here.
  if (!is_position(p.from) || (!p.want_in_degrees && !is_position(p.want))) {
    error = "--point=" + v + kPositionRange;
    return false;
  }
  return true;
}

// Reads "LAT,LON:N,E", split at the first colon. Unlike a point, the FS position is North first
// when unlabelled. A third part is not taken: its colon stays in the East number's text, which
// read_number then refuses.
bool parse_origin(const std::string& v, FitOptions::Geo& geo, std::string& error) {
  size_t colon = v.find(':');
  std::string why;
  if (colon == std::string::npos || !parse_geo(v.substr(0, colon), geo.origin.geo, why) ||
      !read_position(v.substr(colon + 1), true, geo.origin.at, why)) {
    error =
        "--origin=" + v + ": " +
        (why.empty() ? "give LAT,LON:N,E, the place at LAT,LON lying at North N, East E in FS units" : why);
    return false;
  }
  if (!is_position(geo.origin.at)) {
    error = "--origin=" + v + kPositionRange;
    return false;
  }
  // Set only after every check has passed; resolve_geo and say_swapped_origin use the origin on
  // the strength of this flag. The typed text is kept because say_swapped_origin splits it again
  // to offer the pair the other way round.
  geo.origin_given = true;
  geo.origin_text = v;
  return true;
}

// Turns what was given in degrees or as a magnetic heading into FS positions and headings in the
// scene's grid. Run it after all options are read and after the runways and points of constraints
// files are added. A repeated call does no harm to the figures: magnetic is cleared once the
// variation is in, a runway with has_middle is passed over, and a point is worked out again from
// its unchanged want_geo.
bool resolve_geo(FitOptions& o, std::string& error) {
  // A point is fitted about one center: so is a runway's middle. (Also
  // those a constraints file adds.)
  bool each = o.center.kind == FitOptions::CenterKind::kEach;
  bool ends = std::any_of(o.wanted.runways.begin(), o.wanted.runways.end(),
                          [](const FitOptions::Runway& w) { return w.by_ends; });
  if (each && (!o.wanted.points.empty() || ends)) {
    error = std::string("--center=each and ") + (ends ? "a runway by its ends" : "--point") +
            ": a point is fitted about one center; give --angle or --runway";
    return false;
  }
  const std::string need_origin =
      ": a position in degrees needs --origin=LAT,LON:N,E, the place of the scene whose FS units are known";
  for (FitOptions::Point& p : o.wanted.points) {
    if (!p.want_in_degrees) continue;
    if (!o.geo.origin_given) {
      error = "--point=" + p.text + need_origin;
      return false;
    }
    p.want = geo_to_fs(o.geo.origin, p.want_geo);
  }
  for (FitOptions::Runway& w : o.wanted.runways) {
    if (w.magnetic) {
      if (!o.geo.variation_given) {
        // The literal is broken after \xB0 because a hex escape takes in every hex digit that
        // follows, and the E of "E: true" is one. The help text breaks its degree signs before 27
        // for the same reason.
        error = "--runway=" + w.text + ": a magnetic heading needs --variation=DEG, East positive, " +
                "as a chart prints 6.6\xC2\xB0"
                "E: true = magnetic + variation";
        return false;
      }
      // With a variation of 6.6 a heading of 130 becomes 136.6; with 6.6W, stored as -6.6, it
      // becomes 123.4. The sum is not brought back into 0 to 360: 358 becomes 364.6. Clearing the
      // flag keeps the variation from being added twice.
      w.heading += o.geo.variation;
      w.magnetic = false;
    }
    // Only runways given by their ends go on from here; one given by a heading is finished.
    if (!w.by_ends || w.has_middle) continue;
    if (!o.geo.origin_given) {
      error = "--runway=" + w.text + need_origin;
      return false;
    }
    // The bearing in the scene's grid from the threshold's FS position to
    // the far end's (not the true bearing, which differs from it by the
    // meridian convergence), and the place of their middle.
    Geodesic g = geodesic_inverse(w.ends[0], w.ends[1]);
    // The middle is reached by going half the length from the threshold along the line's own
    // starting azimuth. This is the only use of that true azimuth; the wanted heading comes from
    // the grid bearing below.
    GeoReached middle = geodesic_direct(w.ends[0], g.azimuth1, g.metres / 2);
    w.heading = grid_bearing_between(o.geo.origin, w.ends[0], w.ends[1]);
    w.middle = geo_to_fs(o.geo.origin, middle.at);
    w.has_middle = true;
  }
  return true;
}

namespace {

// The three words are tried first, and anything else has to be a position, North first unless
// labelled. kind is set only on success, and when --center is repeated the last one holds.
bool parse_center(const std::string& v, FitOptions::Center& center, std::string& error) {
  if (v == "header") {
    center.kind = FitOptions::CenterKind::kHeader;
  } else if (v == "fit") {
    center.kind = FitOptions::CenterKind::kFit;
  } else if (v == "each") {
    center.kind = FitOptions::CenterKind::kEach;
  } else if (std::string why; read_position(v, true, center.given, why)) {
    center.kind = FitOptions::CenterKind::kGiven;
  } else {
    error = "--center=" + v + ": " + (why.empty() ? "give North,East in FS units, header, each or fit" : why);
    return false;
  }
  return true;
}

}  // namespace

// "6.6", "6.6E" or "6.6W": East positive.
bool parse_variation(const std::string& v, FitOptions::Geo& geo, std::string& error) {
  double variation = 0;
  bool east = !v.empty() && (v.back() == 'E' || v.back() == 'e');
  bool west = !v.empty() && (v.back() == 'W' || v.back() == 'w');
  // A closing e is the hemisphere, not an exponent, which would need digits after it: "6.6e" is
  // 6.6 East, while "1e1" has no letter at its end and reads as 10.
  std::string number = east || west ? v.substr(0, v.size() - 1) : v;
  if (!read_number(number, variation) || !(std::fabs(variation) <= 180)) {
    error = "--variation=" + v + ": give the magnetic variation in degrees, East positive, as in " +
            "--variation=6.6 or --variation=6.6E";
    return false;
  }
  // Looks past blanks so that a sign behind them is still seen. Without this refusal "-6.6W" would
  // be negated once by its sign and once by its letter, and come out as 6.6 East.
  size_t first = number.find_first_not_of(" \t\n\v\f\r");
  if ((east || west) && first != std::string::npos && (number[first] == '-' || number[first] == '+')) {
    error = "--variation=" + v + ": a sign and a hemisphere letter together (6.6W or -6.6, not both)";
    return false;
  }
  geo.variation_given = true;
  geo.variation = west ? -variation : variation;
  geo.variation_text = v;
  return true;
}

namespace {

// --max-error, --max-heading-error and --max-scale-change.
bool parse_limit(const char* a, const std::string& v, FitOptions::Limits& limits, std::string& error) {
  // a is the whole word with its '=', and the lengths 20 and 19 count that '='; they have to
  // change with the names. Whatever is neither of the two names is taken as --max-error, so the
  // caller must pass only these three options.
  bool heading = std::strncmp(a, "--max-heading-error=", 20) == 0;
  double limit = 0;
  if (std::strncmp(a, "--max-scale-change=", 19) == 0) {
    // Written as !(limit >= 0), so 0 is a valid limit and only a negative one is refused.
    if (!read_number(v, limit) || !(limit >= 0)) {
      error = "--max-scale-change=" + v +
              ": give the largest change a fit takes, in percent, as in --max-scale-change=2";
      return false;
    }
    limits.max_scale_change = limit;
    return true;
  }
  // Both limits on a constraint's error share this path; each keeps its typed text beside the
  // number, which the scale limit does not.
  if (!read_number(v, limit) || !(limit >= 0)) {
    error = std::string(heading ? "--max-heading-error=" : "--max-error=") + v +
            ": give how far a constraint may be off, " +
            (heading ? "in degrees, as in --max-heading-error=0.5" : "in FS units, as in --max-error=0.2");
    return false;
  }
  (heading ? limits.max_heading_error : limits.max_error) = limit;
  (heading ? limits.max_heading_error_text : limits.max_error_text) = v;
  return true;
}

// --point-sigma and --heading-sigma.
bool parse_sigma(const char* a, const std::string& v, FitOptions::Sigmas& sigmas, std::string& error) {
  // The caller passes only --point-sigma and --heading-sigma, so what is not the heading's is the
  // point's. The length 16 includes the '='.
  bool heading = std::strncmp(a, "--heading-sigma=", 16) == 0;
  double sigma = 0;
  if (!read_number(v, sigma) || !(sigma > 0) || !std::isfinite(sigma)) {
    error = std::string(heading ? "--heading-sigma=" : "--point-sigma=") + v +
            ": give the error of a reading without a sigma of its own, " +
            (heading ? "in degrees, as in --heading-sigma=0.5" : "in FS units, as in --point-sigma=0.2");
    return false;
  }
  (heading ? sigmas.heading : sigmas.point) = sigma;
  return true;
}

// What the options ask of one another, once all are read.
bool check_together(const FitOptions& o, std::string& error) {
  if (o.paths.empty()) {
    error = "name the scenery files or folders to turn (scnfit --help tells more)";
    return false;
  }
  // A center is fitted together with the angle, from the points; once the angle is fixed by hand
  // there is no such fit to find it.
  if (o.wanted.angle_given && o.center.kind == FitOptions::CenterKind::kFit) {
    error = "--angle and --center=fit: a given angle leaves the center to be given too";
    return false;
  }
  if (!o.output.out_dir.empty() && !o.output.apply) {
    error = "--out=" + o.output.out_dir +
            ": the folder of the written files, and without --apply none is written";
    return false;
  }
  return true;
}

// The options that take a value: as every GNU program reads them, the value
// follows the name after '=' or as the next argument ("--runway 13:140").
// None takes a value that may be left out, so the next argument is the
// value whatever it holds ("--angle -30"). The help text names each with
// its "=VALUE"; a test holds the two lists together.
constexpr const char* kValueOptions[] = {
    "--runway",
    "--point",
    "--angle",
    "--origin",
    "--variation",
    "--constraints",
    "--center",
    "--radius",
    "--exclude",
    "--jobs",
    "--save-constraints",
    "--out",
    "--max-error",
    "--max-heading-error",
    "--max-scale-change",
    "--point-sigma",
    "--heading-sigma",
    "--svg",
};

// The whole argument is compared, so "--angle" is in the list but "--angle=30" is not. That is how
// join_values knows that an option already carries its value and must not take the next argument.
bool takes_value(const std::string& name) {
  return std::any_of(std::begin(kValueOptions), std::end(kValueOptions),
                     [&](const char* option) { return name == option; });
}

// One argument as the options are read: a path, or an option with its
// value joined after '=' however it was typed; `at` is its first argument's
// place on the command line (the program's name at 0), `count` how many it
// took.
struct OptionWord {
  // path has to be kept apart from the text: after "--" a file named "-x" is a path, and the text
  // alone would read as an option.
  std::string text;
  int at = 0, count = 1;
  bool path = false;
};

// The arguments as option words: "--" ends the options, every argument
// after it a path; an option that takes a value takes the next argument
// where it has no '='. False, with `error`, for one that ends the command
// line without its value.
bool join_values(const std::vector<std::string>& args, std::vector<OptionWord>& words, std::string& error) {
  // Set by the first "--", which itself yields no word; a second one is then a path like any other
  // argument.
  bool options_end = false;
  for (size_t k = 0; k < args.size(); ++k) {
    const std::string& a = args[k];
    // args leaves out the program's name, so its first entry has place 1 on the command line.
    const int at = static_cast<int>(k) + 1;
    // A lone "-" and an empty argument count as paths, not as options.
    if (options_end || a.empty() || a[0] != '-' || a == "-") {
      words.push_back({a, at, 1, true});
    } else if (a == "--") {
      options_end = true;
    } else if (!takes_value(a)) {
      // Switches, options already joined with '=' and unknown names all pass unchanged;
      // parse_fit_options is the one that refuses the unknown.
      words.push_back({a, at, 1, false});
    } else if (k + 1 == args.size()) {
      error = a;
      error.append(" needs its value, as ").append(a).append("=VALUE or ").append(a);
      error += " VALUE (scnfit --help tells more)";
      return false;
    } else {
      // "--angle" and "-30" become "--angle=-30" with count 2, and the extra step of k keeps "-30"
      // from being read again as an argument of its own. For "--runway 13:140 A.SC1" the runway
      // has place 1 and the path place 3.
      words.push_back({a + "=" + args[k + 1], at, 2, false});
      ++k;
    }
  }
  return true;
}

}  // namespace

// Fills o from the command line, starting from defaults, so nothing set in it before the call
// remains. On false o may be half filled and only error is of use. Runways, points, constraints
// files, paths and excluded letters add up when repeated; of the other options' values the last
// one holds.
bool parse_fit_options(int argc, const char* const* argv, FitOptions& o, std::string& error) {
  o = FitOptions{};
  // Skips the program's name; with argc 0 the minimum makes the range empty instead of starting
  // past its end.
  o.args.assign(argv + std::min(argc, 1), argv + argc);
  std::vector<OptionWord> words;
  if (!join_values(o.args, words, error)) return false;
  for (const OptionWord& word : words) {
    const char* a = word.text.c_str();
    // The place on the command line becomes the order of a runway or point. No two words share
    // one, so say_swapped_origin can match constraints to their points by it.
    const int i = word.at;
    std::string v;
    if (word.path) {
      o.paths.push_back(word.text);
    } else if (std::strcmp(a, "--help") == 0) {
      o.help = true;
    } else if (std::strcmp(a, "--version") == 0) {
      o.version = true;
    } else if (std::strcmp(a, "--dynamic") == 0) {
      o.switches.dynamic = true;
    } else if (std::strcmp(a, "--apply") == 0) {
      o.output.apply = true;
    } else if (std::strcmp(a, "--json") == 0) {
      o.output.json = true;
    } else if (std::strcmp(a, "--recursive") == 0) {
      o.library.recursive = true;
    } else if (std::strcmp(a, "--no-clobber") == 0 || std::strcmp(a, "--backup") == 0) {
      // The third character tells the two names apart. Giving the same one twice is accepted; only
      // the two together are refused, whichever comes first.
      auto asked = a[2] == 'n' ? FitOptions::Existing::kKeep : FitOptions::Existing::kBackUp;
      if (o.library.existing != FitOptions::Existing::kReplace && o.library.existing != asked) {
        error = "--no-clobber and --backup: an existing output is kept or backed up, not both";
        return false;
      }
      o.library.existing = asked;
    } else if (value_of(a, "--jobs", v)) {
      double jobs = 0;
      if (!read_number(v, jobs) || jobs != static_cast<int>(jobs) || jobs < 1 || jobs > 1024) {
        error = "--jobs=" + v + ": give how many files turn at once, 1 or more, as in --jobs=4";
        return false;
      }
      o.library.jobs = static_cast<int>(jobs);
    } else if (value_of(a, "--runway", v)) {
      FitOptions::Runway w;
      if (!parse_runway(v, w, error)) return false;
      w.order = i;
      w.words = word.count;
      o.wanted.runways.push_back(w);
    } else if (value_of(a, "--point", v)) {
      FitOptions::Point p;
      if (!parse_point(v, p, error)) return false;
      p.order = i;
      p.words = word.count;
      o.wanted.points.push_back(p);
    } else if (value_of(a, "--center", v)) {
      if (!parse_center(v, o.center, error)) return false;
    } else if (value_of(a, "--origin", v)) {
      if (!parse_origin(v, o.geo, error)) return false;
    } else if (value_of(a, "--variation", v)) {
      if (!parse_variation(v, o.geo, error)) return false;
    } else if (value_of(a, "--angle", v)) {
      // The number is read only to refuse a bad one. The text is what is kept, as the help says
      // the angle is read the way scnturn reads it.
      double degrees = 0;
      if (!read_number(v, degrees)) {
        error = "--angle=" + v + ": give the angle in degrees, as in --angle=30";
        return false;
      }
      o.wanted.angle_given = true;
      o.wanted.angle_text = v;
    } else if (value_of(a, "--max-error", v) || value_of(a, "--max-heading-error", v) ||
               value_of(a, "--max-scale-change", v)) {
      if (!parse_limit(a, v, o.limits, error)) return false;
    } else if (value_of(a, "--point-sigma", v) || value_of(a, "--heading-sigma", v)) {
      if (!parse_sigma(a, v, o.sigmas, error)) return false;
    } else if (value_of(a, "--radius", v)) {
      double radius = 0;
      // scnturn's /R is read in internal units, where it must stay finite.
      if (!read_number(v, radius) || radius < 0 || !std::isfinite(radius * kInternalPerFs)) {
        error = "--radius=" + v + ": give the radius in FS units, as in --radius=2.5";
        return false;
      }
      // As with the angle, the typed text is kept and the number above serves only the check; a
      // radius of 0 passes it.
      o.switches.radius_text = v;
    } else if (value_of(a, "--exclude", v)) {
      for (char letter : v) {
        if (object_type_of_letter(letter) == nullptr) {
          error = "--exclude=" + v + ": \"" + std::string(1, letter) +
                  "\" names no object type (N P V D L R M G B)";
          return false;
        }
      }
      // Letters of repeated options are joined: --exclude=NP and --exclude=V leave "NPV". The loop
      // has checked each letter first, so a refused option adds none of its letters.
      o.switches.exclude += v;
    } else if (value_of(a, "--out", v) && !v.empty()) {
      o.output.out_dir = v;
    } else if (value_of(a, "--constraints", v) && !v.empty()) {
      o.wanted.files.push_back(v);
    } else if (value_of(a, "--save-constraints", v) && !v.empty()) {
      o.wanted.save = v;
    } else if (value_of(a, "--svg", v) && !v.empty()) {
      o.output.svg = v;
    } else {
      // An empty value for --out, --constraints, --save-constraints or --svg ends up here too,
      // since their tests ask for some text after the '='. So does a switch given a value, such as
      // "--json=1", because switches are compared whole.
      error = word.text + " is no option of scnfit (scnfit --help lists them)";
      return false;
    }
  }
  // With --help or --version no path is needed and the options are not checked against each other.
  // A bad option anywhere on the line has still ended the loop with false before this.
  return o.help || o.version || check_together(o, error);
}

// The exit codes as one paragraph, wrapped before 95 columns; a code stays
// with the word after it.
static std::string exit_status_text() {
  std::vector<std::string> words{"Exit", "status:"};
  for (size_t i = 0; i < std::size(kFitExitMeanings); ++i) {
    const ExitMeaning& e = kFitExitMeanings[i];
    std::string item =
        std::to_string(e.code) + " " + e.meaning + (i + 1 < std::size(kFitExitMeanings) ? ";" : ".");
    // Finds the second blank of the item, so that the code and its first word go in as one piece
    // and wrapping cannot part them. A meaning of a single word has no second blank: at is npos,
    // the whole item is pushed and the loop below does not run.
    size_t at = item.find(' ', item.find(' ') + 1);
    words.push_back(item.substr(0, at));
    while (at != std::string::npos) {
      size_t next = item.find(' ', at + 1);
      words.push_back(item.substr(at + 1, next == std::string::npos ? next : next - at - 1));
      at = next;
    }
  }
  std::string text, line;
  for (const std::string& w : words) {
    // The 1 is the blank between the words: a line of 60 takes a word of 33, making 94, but not
    // one of 34. A word longer than 94 gets a line of its own, since an empty line is never broken
    // off.
    if (!line.empty() && line.size() + 1 + w.size() > 94) {
      text += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + w;
  }
  // The loop moves a line into text only when the next word does not fit, so the last line is
  // still in line and is added here.
  return text + line + "\n";
}

// The text is a format: its %g takes kSnapDistance and its closing %s the exit codes, in that
// order. A percent sign meant to be printed would have to be doubled.
void print_fit_help(RunContext& ctx) {
  emit(ctx,
       "Usage: scnfit [OPTION]... FILE|FOLDER...\n"
       "Find the turn that carries a scene onto what its author wants, report it with the scnturn\n"
       "command line that makes it, and with --apply make it. Every file named, and every .SC1 and\n"
       ".DY1 file of a folder named, turns by one angle about one center. An option's value follows\n"
       "its '=' or is the next argument (--runway 13:156.562). A position's two numbers may be\n"
       "labelled, in either order: N15000,E21000.\n"
       "\n"
       "What the scene should become (each may be repeated):\n"
       "  --runway=NUMBER:HEADING  every runway numbered NUMBER should point at HEADING degrees\n"
       "                           (NUMBER:HEADING:SIGMA: to within SIGMA degrees, weighed 1/SIGMA^2);\n"
       "                           NUMBER may be the other end's (31 for a 13, HEADING then 31's),\n"
       "                           and 36 names a 00\n"
       "  --point=E,N:E2,N2        the position East E, North N (FS units) should land at E2, N2;\n"
       "                           it snaps to the nearest stored position within %g FS units\n"
       "                           (...:SIGMA: read to within SIGMA FS units, weighed 1/SIGMA^2)\n"
       "  --angle=DEGREES          no fit: turn by this angle, read as scnturn reads it\n"
       "In degrees, as charts give them (47.4502, 47.4502N, 47\xC2\xB0"
       "27'00.72\"N, N047.27.00.720):\n"
       "  --origin=LAT,LON:N,E     the place at LAT,LON lies at North N, East E, FS units; headings\n"
       "                           then lie in its grid too, a true one turned by the meridian\n"
       "                           convergence at the runway's stored place\n"
       "  --point=E,N:@LAT,LON     wanted at LAT,LON (with --origin)\n"
       "  --runway=NUMBER:@LAT1,LON1,LAT2,LON2\n"
       "                           its threshold, then its far end: the bearing of their FS positions,\n"
       "                           and the runway's stored position wanted at their middle (with --origin)\n"
       "  --runway=NUMBER:HEADINGM a magnetic heading, with --variation\n"
       "  --variation=DEG          the magnetic variation, East positive (6.6, 6.6E or 6.6W)\n"
       "  --constraints=FILE       more of them, from a CSV file (kind,number,from_e,from_n,want_e,\n"
       "                           want_n,want_heading,sigma,use), after those of the options\n"
       "  --save-constraints=FILE  every constraint of the run, with where the turn left it\n"
       "  --point-sigma=FS         the error of a point given no sigma (default: estimated from\n"
       "                           the points' residuals, else 0.5)\n"
       "  --heading-sigma=DEG      the error of a runway's heading given no sigma (default 0.5)\n"
       "The center of rotation:\n"
       "  --center=header          the header's boundary center of the first static file (default)\n"
       "  --center=N,E             North and East in FS units\n"
       "  --center=each            each static file about its own header's center, and its .DY1\n"
       "                           about the same (--angle or --runway only)\n"
       "  --center=fit             found with the angle, from two points or more\n"
       "As scnturn's switches:\n"
       "  --radius=FS              /R: only objects within this radius of the center\n"
       "  --exclude=LETTERS        /X: leave these object types as they are (N P V D L R M G B)\n"
       "  --dynamic                /D: also each static file's .DY1 beside it, in any letter case\n"
       "Files:\n"
       "  --recursive              also the folders below a folder named (links to folders not\n"
       "                           followed)\n"
       "  --jobs=N                 turn N files at once (default: the machine's cores)\n"
       "Output:\n"
       "  --apply                  write the turned files (the report alone otherwise)\n"
       "  --out=DIR                write them into DIR (made if missing), not beside each input;\n"
       "                           the folders below a folder named are kept there\n"
       "  --no-clobber             keep an output that exists, and say so\n"
       "  --backup                 rename an output that exists to NAME~ first\n"
       "  --json                   the report as one JSON object\n"
       "  --max-error=FS           end with 12, no scenery or map written, if a point is off by more\n"
       "  --max-heading-error=DEG  the same for a runway's heading\n"
       "  --max-scale-change=PERCENT\n"
       "                           end with 10 where the readings show a change of scale of more\n"
       "                           (default 2)\n"
       "  --svg=FILE               the map of the first file, with what was wanted drawn on it\n"
       "                           (--svg=- on standard output, the report then on standard error)\n"
       "  --help, --version\n"
       "  --                       ends the options: every argument after it is a path\n"
       "\n"
       "%s",
       kSnapDistance, exit_status_text().c_str());
}

}  // namespace scnturn
