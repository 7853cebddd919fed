// What the command line said, and the rotation it sets up. One of each per run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace scnturn {

inline constexpr size_t kNameLimit = 79;  // longest file name or angle text accepted

// A text of at most Room characters, held in place: a run's names live in its
// context, so a run needs no memory beyond what it starts with.
template <size_t Room>
struct FixedText {
  char text[Room + 1] = {};
  const char* c_str() const { return text; }
  // The first `length` characters of `from`, cut to Room.
  void assign(const char* from, size_t length) {
    if (length > Room) length = Room;
    std::memcpy(text, from, length);
    text[length] = '\0';
  }
  void assign(const char* from) { assign(from, std::strlen(from)); }
  bool operator==(const FixedText& other) const { return std::strcmp(text, other.text) == 0; }
};

struct RunSettings {
  bool trace = false;                  // /T: diagnostic listing on
  bool show_usage = false;             // /?: print the usage text and stop
  bool related_dynamic = false;        // /D: after a static file, also rotate stem.DY1
  bool north_given = false;            // /N given
  double north_value = 0.0;            // /N value, internal units as typed (not x 65536)
  bool east_given = false;             // /E given
  double east_value = 0.0;             // /E value, internal units as typed (not x 65536)
  std::array<bool, 32> excluded{};     // /X: object types left untouched, by type code
  FixedText<kNameLimit> input_name;    // file of the current pass
  FixedText<kNameLimit> degrees_text;  // the angle as typed
  FixedText<kNameLimit> output_name;   // file the current pass writes
  FixedText<7> stem;                   // input name before its first '.', at most 7 characters
  FixedText<3> extension;              // input name after its first '.', at most 3 characters
  bool stem_cut = false;               // the input name's stem was longer and was cut
  bool extension_cut = false;          // the same for its extension
};

struct RotationSetup {
  double degrees = 0.0;       // the angle; headings turn by it
  double radians = 0.0;       // degrees / 360 x -6.283185307
  double sin_a = 0.0;         // sine of radians
  double cos_a = 0.0;         // cosine of radians
  double center_north = 0.0;  // center of rotation, internal units
  double center_east = 0.0;
  bool center_known = false;    // a static pass settled the center; a dynamic pass keeps it
  bool radius_limited = false;  // /R given: only areas within radius are rotated
  double radius = 0.0;          // internal units
  double radius_sq = 0.0;
  double radius_miles = 0.0;  // only printed
};

}  // namespace scnturn
