#include "run/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/format.h"
#include "listing/listing.h"
#include "run/platform.h"
#include "run/version.h"
#include "state/run_context.h"

namespace scnturn {

static bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Switch and exclusion letters are read in either case; bytes beyond ASCII never match.
static char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
static bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

double decimal_prefix(const char* text, const char** end) {
  const char* p = text;
  while (is_space(*p)) ++p;
  const char* start = p;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  const char* digits = p;
  while (is_digit(*p)) ++p;
  bool whole = p > digits;
  bool fraction = false;
  if (*p == '.') {
    const char* after_point = p + 1;
    while (is_digit(*after_point)) ++after_point;
    fraction = after_point > p + 1;
    if (whole || fraction) p = after_point;
  }
  if (!whole && !fraction) {
    if (end != nullptr) *end = text;
    return 0.0;
  }
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (is_digit(*q)) {
      while (is_digit(*q)) ++q;
      p = q;
    }
  }
  if (end != nullptr) *end = p;
  // strtod reads the same decimal form, and stops where it ends, but also
  // takes hexadecimal after "0x": there the decimal number is the 0 alone.
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return negative ? -0.0 : 0.0;
  return std::strtod(start, nullptr);
}

double decimal_value(const char* text) { return decimal_prefix(text, nullptr); }

void clear_exclusions(RunSettings& settings) { settings.excluded.fill(false); }

void set_exclusions(RunSettings& settings, const char* text) {
  for (const char* p = text; *p != '\0'; ++p)
    if (const ObjectType* t = object_type_of_letter(*p)) settings.excluded[t->code] = true;
}

void parse_switches(RunSettings& settings, RotationSetup& rotation, int argc, const char* const* argv) {
  settings.show_usage = false;
  settings.trace = false;
  settings.north_given = false;
  settings.related_dynamic = false;
  rotation.radius_limited = false;
  settings.east_given = false;
  clear_exclusions(settings);
  for (int i = 1; i < argc; ++i) {
    // The text of a later /X in the same argument is part of the first one's,
    // so only the first is read: a long argument is read once.
    bool excluded_here = false;
    for (const char* p = argv[i]; *p != '\0'; ++p) {
      if (*p != '/') continue;
      char letter = upper(p[1]);
      const char* value = letter == '\0' ? p + 1 : p + 2;
      switch (letter) {
        case 'N':
          settings.north_given = true;
          settings.north_value = decimal_value(value);
          break;
        case 'E':
          settings.east_given = true;
          settings.east_value = decimal_value(value);
          break;
        case 'R':
          // Plain double arithmetic, in this order: the printed miles depend on it.
          rotation.radius_limited = true;
          rotation.radius = decimal_value(value) * kInternalPerFs;
          rotation.radius_miles = rotation.radius * 39.37 / 16220160;
          rotation.radius_sq = rotation.radius * rotation.radius;
          break;
        case 'X':
          if (!excluded_here) set_exclusions(settings, value);
          excluded_here = true;
          break;
        case 'D':
          settings.related_dynamic = true;
          break;
        case '?':
          settings.show_usage = true;
          break;
        case 'T':
          settings.trace = true;
          break;
        default:
          break;
      }
    }
  }
}

void print_usage(RunContext& ctx) {
  emit(ctx, "\n\nSCNTURN version: %s     by %s\n\n", kVersion, kAuthor);
  emit(ctx, "%s",
       "Rotate scenery within ASD static and dynamic scenery files.\n"
       "USAGE:  C:>SCNTURN fname.SC1 [degrees] {switches}\n\n"
       "    [degrees]   =  -359.0 to 359.0\n"
       "    {switches}  =  /Nx.x   Override rotation point NORTH\n");
  emit(ctx, "%s",
       "                   /Ex.x   Override rotation point EAST\n"
       "                   /Rx.x   Set radius of included objects area in FS units\n"
       "                   /X...   Exclude objects of following types\n"
       "                           N = Navaids    P = Polygons    B = Buildings\n");
  emit(ctx, "%s",
       "                           V = Rivers     D = Roads       M = Mountains\n"
       "                           L = Lines      R = Runways     G = Timing Gates\n"
       "                   /D      Rotate related Dynamic Scenery around same center\n"
       "                   /?      Print this info\n"
       "                   /T      Enable diagnostic listing\n\n");
  emit(ctx, "%s",
       "For Example, to rotate all objects except Runways, Rivers, and\n"
       "Roads 45.2 degrees counterclockwise around the center of the\n"
       "scenery file 'file.sc1', with trace enabled: \n\n"
       "        C:>SCNTURN  file.sc1 -45.2 /XRVD /T\n");
}

void name_related_dynamic(RunSettings& settings) {
  std::snprintf(settings.input_name.text, sizeof settings.input_name.text, "%s.DY1", settings.stem.c_str());
  std::snprintf(settings.output_name.text, sizeof settings.output_name.text, "%s@.DY1",
                settings.stem.c_str());
}

void make_output_name(RunSettings& settings, FixedText<kNameLimit>& destination, const char* name) {
  // The whole argument is split at its first dot, directories and all: the names
  // follow the 8.3 rule of the format's home system.
  const char* dot = std::strchr(name, '.');
  size_t stem_length = dot == nullptr ? std::strlen(name) : static_cast<size_t>(dot - name);
  size_t extension_length = dot == nullptr ? 0 : std::strlen(dot + 1);
  settings.stem.assign(name, stem_length);
  settings.extension.assign(dot == nullptr ? "" : dot + 1, extension_length);
  settings.stem_cut = stem_length > 7;
  settings.extension_cut = extension_length > 3;
  std::snprintf(destination.text, sizeof destination.text, "%s@.%s", settings.stem.c_str(),
                settings.extension.c_str());
}

// The shortest decimal form that reads back as the same double, without an
// exponent for whole numbers below 10^17 ("30", not "3e+01").
static void put_shortest(char* out, size_t room, double value) {
  std::snprintf(out, room, "%s", shortest_text(value).c_str());
}

static bool is_exclusion_letter(char c) { return object_type_of_letter(c) != nullptr; }

// The text of a switch value: to the next '/' or the end of its argument.
static const char* value_end(const char* value) {
  const char* end = std::strchr(value, '/');
  return end == nullptr ? value + std::strlen(value) : end;
}

// Whether [text, end) is a number and nothing else.
static bool whole_number(const char* text, const char* end) {
  const char* number_end = nullptr;
  decimal_prefix(text, &number_end);
  return text != end && number_end == end && !is_space(*text);
}

// The switch letters parse_switches reads; any other character after a '/'
// (but a second '/', which starts a switch itself) does nothing.
static bool is_switch_letter(char c) { return c != '\0' && std::strchr("NERXDT?", upper(c)) != nullptr; }

// What a switch passes over up to the next '/': all of it after /D, /T and
// /?; after /X each character that names no object type. At most `room` - 1
// characters go into `out`; false when there are none.
static bool passed_over(char letter, const char* value, char* out, size_t room) {
  const char* end = value_end(value);
  size_t n = 0;
  for (const char* p = value; p < end && n + 1 < room; ++p)
    if (letter != 'X' || !is_exclusion_letter(*p)) out[n++] = *p;
  out[n] = '\0';
  return n > 0;
}

// The switches of one argument that do nothing or leave text unread.
static void warn_about_switch_letters(RunContext& ctx, const char* argument, bool* no_switch_warned,
                                      bool* passed_over_warned, bool exclusion_warned) {
  for (const char* p = argument; *p != '\0'; ++p) {
    if (*p != '/' || p[1] == '/') continue;
    auto index = static_cast<unsigned char>(upper(p[1]));
    if (!is_switch_letter(p[1])) {
      if (no_switch_warned[index]) continue;
      no_switch_warned[index] = true;
      if (p[1] == '\0') {
        explain(ctx, "\"%s\": a \"/\" at its end is no switch", argument);
      } else {
        // The whole character after the '/', a letter beyond ASCII being several bytes.
        size_t rest = std::strlen(p + 1);
        int length = static_cast<int>(next_unit(reinterpret_cast<const unsigned char*>(p + 1), rest).length);
        explain(ctx, "\"%s\": /%.*s is no switch", argument, length, p + 1);
      }
      continue;
    }
    char letter = upper(p[1]);
    if (std::strchr("XDT?", letter) == nullptr || passed_over_warned[index]) continue;
    // A /X that names nothing has said so already.
    if (letter == 'X' && exclusion_warned) continue;
    char unread[64];
    if (!passed_over(letter, p + 2, unread, sizeof unread)) continue;
    passed_over_warned[index] = true;
    explain(ctx, "\"%s\": /%c passes over \"%s\"", argument, p[1], unread);
  }
}

// /N and /E take internal units; a number below one FS unit was most likely
// meant in FS units.
static void warn_about_internal_units(RunContext& ctx, char letter, bool given, double value) {
  if (!given || value == 0.0 || !(value > -65536.0 && value < 65536.0)) return;
  char typed[32];
  char internal[32];
  put_shortest(typed, sizeof typed, value);
  put_shortest(internal, sizeof internal, value * kInternalPerFs);
  explain(ctx, "/%c%s is %.3f FS units; %s FS units is /%c%s", letter, typed, value / kInternalPerFs, typed,
          letter, internal);
}

// A center beyond the coordinates' range is used as given, and every turned
// position keeps only the low bits of its coordinate: the scene lands far
// from where it was.
static void warn_about_range(RunContext& ctx, char letter, bool given, double value) {
  if (!given || (value > -65536.0 && value < 4294967296.0)) return;
  char typed[32];
  put_shortest(typed, sizeof typed, value);
  explain(ctx, "/%c%s is %.3f FS units, outside the range of coordinates (0 to 65536 FS units)", letter,
          typed, value / kInternalPerFs);
}

bool is_earlier_output(const char* name) {
  const char* dot = std::strchr(name, '.');
  size_t stem_length = dot == nullptr ? std::strlen(name) : static_cast<size_t>(dot - name);
  return stem_length > 0 && name[stem_length - 1] == '@';
}

void warn_about_command_line(RunContext& ctx, int argc, const char* const* argv) {
  const RunSettings& s = ctx.settings;
  char number[32];
  const char* name = argv[1];
  const char* angle = argv[2];
  const char* angle_end = value_end(angle);
  if (whole_number(name, name + std::strlen(name)) && platform::is_existing_file(angle))
    explain(ctx, "the file comes first: %s %s %s", ctx.writer->program, angle, name);
  // A folder in the name is read for switches, and its dots cut the name.
  bool name_has_folder = platform::has_folder(name);
  if (name_has_folder)
    explain(ctx, "%s: run %s in the file's folder with its plain name", name, ctx.writer->program);
  if (!name_has_folder && is_earlier_output(name))
    explain(ctx, "%s: an earlier output, turned again into %s", name, s.output_name.c_str());
  if (!whole_number(angle, angle_end)) {
    put_shortest(number, sizeof number, ctx.rotation.degrees);
    explain(ctx, "angle \"%.*s\" read as %s degrees", static_cast<int>(angle_end - angle), angle, number);
  }
  bool value_warned[3] = {false, false, false};
  bool exclusion_warned = false;
  bool no_switch_warned[256] = {};
  bool passed_over_warned[256] = {};
  for (int i = 1; i < argc; ++i) {
    const char* last_letter = nullptr;  // the argument's last exclusion letter
    for (const char* p = argv[i]; *p != '\0'; ++p)
      if (is_exclusion_letter(*p)) last_letter = p;
    bool exclusion_warned_here = false;
    for (const char* p = argv[i]; *p != '\0'; ++p) {
      if (*p != '/' || p[1] == '\0') continue;
      char letter = upper(p[1]);
      const char* value = p + 2;
      if (letter == 'X' && (last_letter == nullptr || last_letter < value)) {
        if (!exclusion_warned) explain(ctx, "/X \"%s\" excludes nothing", value);
        exclusion_warned = true;
        exclusion_warned_here = true;
      }
      const char* kinds = "NER";
      const char* kind = std::strchr(kinds, letter);
      if (kind == nullptr) continue;
      bool& warned = value_warned[kind - kinds];
      const char* end = value_end(value);
      if (warned || whole_number(value, end)) continue;
      warned = true;
      put_shortest(number, sizeof number, decimal_value(value));
      explain(ctx, "/%c \"%.*s\" read as %s %s", letter, static_cast<int>(end - value), value, number,
              letter == 'R' ? "FS units" : "internal units");
    }
    // A path's folders hold letters that were never meant as switches: the
    // line about the path says what to do.
    if (i == 1 && name_has_folder) continue;
    warn_about_switch_letters(ctx, argv[i], no_switch_warned, passed_over_warned, exclusion_warned_here);
  }
  warn_about_internal_units(ctx, 'N', s.north_given, s.north_value);
  warn_about_internal_units(ctx, 'E', s.east_given, s.east_value);
  warn_about_range(ctx, 'N', s.north_given, s.north_value);
  warn_about_range(ctx, 'E', s.east_given, s.east_value);
  for (int i = 3; i < argc; ++i)
    if (std::strchr(argv[i], '/') == nullptr) explain(ctx, "ignored argument \"%s\"", argv[i]);
}

}  // namespace scnturn
