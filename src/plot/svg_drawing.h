// The map's drawing, shared by its files: the canvas and its constants, the
// text the map is gathered in, the data taken apart into one drawing state,
// and the steps that each write one part of the picture over that state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "image/format.h"
#include "numeric/trig.h"
#include "plot/svg_map.h"

namespace scnturn::svg {

constexpr double kSize = 900.0;   // drawing area, pixels
constexpr double kMargin = 60.0;  // around it
constexpr size_t kDrawnPoints = 15000;
constexpr size_t kDrawnFlags = 2000;  // flagged points drawn beyond the thinning
constexpr size_t kDrawnLabels = 400;
constexpr size_t kDrawnHeadings = 4000;  // runway bars and heading ticks

// An object or path by its start and end.
inline uint32_t key_of(const PointEvent& e) {
  return static_cast<uint32_t>(e.object_start) << 16 | e.object_end;
}

inline bool is_point(PointKind k) {
  return k != PointKind::kHeading && k != PointKind::kText && k != PointKind::kObjectStart;
}

using Shape = MapShape;
struct Style {
  const char* name;  // also the class of its drawings and its legend item
  const char* colour;
  Shape shape;
};

// A number as printf's "%.<decimals>f" writes it, without printf's cost.
struct Number {
  char text[340];
};
Number num(double v, int decimals);

// One style for each static object type, as the format's table gives it, and
// for moving objects.
Style style_of(uint16_t type);
const char* kind_name(PointKind k);
const char* skip_name(Skip s);

// How far a point may lie from its exact turn, in internal units, after the
// rounding of the field that holds it.
double allowed_error(PointKind k);

struct Check {
  double error = 0;
  bool flagged = false;
};
Check check_point(const MapData& d, const PointEvent& e);

// Internal units to pixels, North up.
struct View {
  double west = 0, north = 0, pixels_per_fs = 1;
  double x(double east) const { return kMargin + (east - west) / kInternalPerFs * pixels_per_fs; }
  double y(double n) const { return kMargin + (north - n) / kInternalPerFs * pixels_per_fs; }
};
View make_view(const MapData& d);

// The map's text, gathered whole before any of it goes out: a map that
// cannot be finished (no memory left for it) writes nothing.
struct SvgText {
  std::string text;
};

// MinGW's C library takes the C99 conversions (%zu) the map uses, as its
// own format kind says.
#ifdef __MINGW_PRINTF_FORMAT
#define SCNTURN_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define SCNTURN_PRINTF_FORMAT printf
#endif

__attribute__((format(SCNTURN_PRINTF_FORMAT, 2, 3))) void put(SvgText* out, const char* format, ...);
void put_text(SvgText* out, const char* text);
// Text as XML holds it: markup escaped, UTF-8 letters kept, the rest '?'.
void escape(SvgText* out, const char* text);

// A round length for the scale bar: 1, 2 or 5 times a power of ten, about a
// fifth of the width.
double scale_bar_fs(double width_fs);

// Where labels go: a grid of the canvas whose cells hold a marker, the
// center or a label already placed.
class Occupancy {
 public:
  static constexpr double kCell = 6;
  static constexpr int kCells = static_cast<int>((kSize + 2 * kMargin) / kCell) + 1;

  void mark(double x0, double y0, double x1, double y1) { visit(x0, y0, x1, y1, true); }
  bool free(double x0, double y0, double x1, double y1) { return visit(x0, y0, x1, y1, false) == 0; }
  // How many cells of the box are taken.
  size_t covered(double x0, double y0, double x1, double y1) { return visit(x0, y0, x1, y1, false); }

 private:
  size_t visit(double x0, double y0, double x1, double y1, bool set) {
    int c0 = cell(x0), c1 = cell(x1), r0 = cell(y0), r1 = cell(y1);
    size_t taken = 0;
    for (int r = r0; r <= r1; ++r) {
      for (int c = c0; c <= c1; ++c) {
        if (set) {
          taken_[static_cast<size_t>(r) * kCells + static_cast<size_t>(c)] = true;
        } else if (taken_[static_cast<size_t>(r) * kCells + static_cast<size_t>(c)]) {
          ++taken;
        }
      }
    }
    return taken;
  }
  static int cell(double v) {
    if (!(v > 0)) return 0;
    return std::min(kCells - 1, static_cast<int>(v / kCell));
  }
  std::vector<bool> taken_ = std::vector<bool>(static_cast<size_t>(kCells * kCells), false);
};

struct Label {
  double x, y;  // the point it names
  std::string text;
  const char* css;
  bool from_file = true;  // a file's text, made plain ASCII; the map's own is written as it is
};

std::string bcd(int designation);

// The object each event belongs to, in the order they were first met.
struct ObjectEvents {
  uint16_t type = 0;  // 0: a moving object's path
  std::vector<const PointEvent*> events;
};

// Screen directions of headings, North up.
struct Direction {
  double dx, dy;
};

// What the drawing steps share: the output, the data taken apart, the view,
// and where labels may still go.
struct Drawing {
  Drawing(SvgText* text, const MapData& map) : out(text), data(map) {}
  SvgText* out;
  const MapData& data;
  // The objects, the points to draw (1 in `stride`) and the check of each
  // point, by its place in data.events.
  std::vector<ObjectEvents> objects;
  size_t points = 0, stride = 1;
  std::vector<Check> checks;
  size_t turned = 0, by_exclusion = 0, by_radius = 0, gate_points = 0, flagged = 0;
  // The runways and headings for the panel.
  std::vector<const PointEvent*> headings;
  size_t runway_rows = 0, heading_stride = 1;
  std::vector<std::string> moving_rows;  // every moving object's headings, by object
  // The canvas and the map on it.
  double width = kSize + 2 * kMargin, map_bottom = kSize + 2 * kMargin, height = 0;
  View v{};
  double turn = 0;  // the angle in (-180, 180]
  bool arcs = false, have_radius = false;
  // What the drawing holds, for the legend.
  std::vector<bool> present_type = std::vector<bool>(32, false);
  bool any_runway = false, any_in_place = false, any_flagged = false, any_arc = false,
       any_heading_tick = false;
  bool any_area = false, any_marker = false, any_dot = false;  // the shapes of points after the turn
  size_t point_index = 0, heading_index = 0, extra_flags = 0;
  Occupancy occupied;
  std::vector<Label> labels;
  // Each heading's sine and cosine once: the file's headings are few, and repeat.
  std::unordered_map<double, Direction> directions;

  const Check& check_of(const PointEvent* e) const {
    return checks[static_cast<size_t>(e - data.events.data())];
  }
  Direction direction(double degrees) {
    auto [at, added] = directions.try_emplace(degrees);
    if (added) {
      double rad = degrees * kPi / 180.0;
      at->second = {rounded_sin(rad), -rounded_cos(rad)};
    }
    return at->second;
  }
};

// Each moving object's headings after its name, in the file's order, as
// rows of the panel's width: every one of them, as the check of the turn
// needs.
void gather_moving_rows(Drawing& d);

// The check pass: every event to its object, every point checked once, the
// headings gathered.
void take_apart(Drawing& d);

// The picture's frame, its title and what the map shows; false, with the
// picture ended, when there are no points to draw.
bool write_header(Drawing& d);

// The view, the arcs' and the radius' settings, and the map's group with the
// radius circle.
void write_map_start(Drawing& d);

// An object: its shape and points, then its runway bars, headings, and the
// names and texts it gives labels.
void write_object(Drawing& d, const ObjectEvents& object);

// The center of rotation, as a cross.
void write_center(Drawing& d);

// What was wanted, in red: a ring where a point should be with a line from
// where it landed, or a runway's wanted heading through where it landed.
void write_wanted(Drawing& d);

// Labels where they cover no marker, bar, the center or another label, inside
// the map: the first free place of eight rings about the point, the nearest
// first; where none is free, the place inside the map that covers least. A
// label set apart from its point, and every runway number, has a leader line
// to it. Ends the map's group.
void write_labels(Drawing& d);

// The scale bar and the legend of what the map holds; returns the legend's
// last row.
double write_legend(Drawing& d);

// The check under the map: counts, runway numbers and headings.
void write_panel(Drawing& d, double legend_y);

}  // namespace scnturn::svg
