#include "run/command_line.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "listing/listing.h"
#include "run/run_context.h"
#include "run/version.h"

namespace scnturn {

static bool is_digit(char c) { return c >= '0' && c <= '9'; }
static bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

double decimal_value(const char* text) {
  const char* p = text;
  while (is_space(*p)) ++p;
  const char* start = p;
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
  if (!whole && !fraction) return 0.0;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (is_digit(*q)) {
      while (is_digit(*q)) ++q;
      p = q;
    }
  }
  // strtod would also take "inf", "nan" and hexadecimal; it sees only the prefix.
  std::string number(start, p);
  return std::strtod(number.c_str(), nullptr);
}

void clear_exclusions(RunSettings& settings) { settings.excluded.fill(false); }

void set_exclusions(RunSettings& settings, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    switch (*p) {
      case 'N':
      case 'n':
        settings.excluded[8] = true;
        break;
      case 'P':
      case 'p':
        settings.excluded[10] = true;
        break;
      case 'V':
      case 'v':
        settings.excluded[12] = true;
        break;
      case 'D':
      case 'd':
        settings.excluded[14] = true;
        break;
      case 'L':
      case 'l':
        settings.excluded[16] = true;
        break;
      case 'R':
      case 'r':
        settings.excluded[18] = true;
        break;
      case 'M':
      case 'm':
        settings.excluded[20] = true;
        break;
      case 'G':
      case 'g':
        settings.excluded[22] = true;
        break;
      case 'B':
      case 'b':
        settings.excluded[24] = true;
        break;
      default:
        break;
    }
  }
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
    for (const char* p = argv[i]; *p != '\0'; ++p) {
      if (*p != '/') continue;
      char letter = p[1];
      if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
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
          rotation.radius = decimal_value(value) * 65536.0;
          rotation.radius_miles = rotation.radius * 39.37 / 16220160;
          rotation.radius_sq = rotation.radius * rotation.radius;
          break;
        case 'X':
          set_exclusions(settings, value);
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
  settings.input_name = settings.stem + ".DY1";
  settings.output_name = settings.stem + "@.DY1";
}

std::string make_output_name(RunSettings& settings, const std::string& name) {
  // The whole argument is split at its first dot, directories and all: the names
  // follow the 8.3 rule of the format's home system.
  size_t dot = name.find('.');
  settings.stem = name.substr(0, dot).substr(0, 7);
  settings.extension = dot == std::string::npos ? std::string() : name.substr(dot + 1, 3);
  return settings.stem + "@." + settings.extension;
}

}  // namespace scnturn
