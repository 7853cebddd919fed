#include "plot/svg_map.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "image/format.h"
#include "listing/fast_format.h"
#include "listing/listing.h"
#include "numeric/trig.h"

namespace scnturn {

namespace {

uint32_t key_of(const PointEvent& e) { return static_cast<uint32_t>(e.object_start) << 16 | e.object_end; }

bool is_point(PointKind k) {
  return k != PointKind::kHeading && k != PointKind::kText && k != PointKind::kObjectStart;
}

// The map is full: the walk goes on without telling anyone.
void stop(MapData& d, Observer** slot) {
  d.truncated = true;
  if (slot != nullptr) *slot = nullptr;
}

void collect(void* user, const PointEvent& e) {
  auto* c = static_cast<MapCollector*>(user);
  MapData& d = *c->data;
  if (e.kind == PointKind::kObjectStart) {
    uint32_t key = key_of(e);
    auto seen = c->walked.find(key);
    if (seen != c->walked.end()) {  // met before: its events only move
      c->repeating = true;
      c->repeat_at = seen->second.first + 1;  // past its start
      c->repeat_end = seen->second.first + seen->second.count;
      ++d.repeated_walks;
      return;
    }
    c->repeating = false;
    if (d.events.size() >= kMapEventLimit) {
      stop(d, c->slot);
      return;
    }
    c->walk = &c->walked.emplace(key, MapCollector::Walk{d.events.size(), 0}).first->second;
  } else if (c->repeating) {
    if (c->repeat_at < c->repeat_end && d.events[c->repeat_at].kind == e.kind) {
      PointEvent& kept = d.events[c->repeat_at];
      kept.north_after = e.north_after;
      kept.east_after = e.east_after;
      kept.heading_after = e.heading_after;
      kept.designation = e.designation;
    }
    ++c->repeat_at;
    return;
  } else if (d.events.size() >= kMapEventLimit) {
    stop(d, c->slot);
    return;
  }
  d.events.push_back(e);
  if (c->walk != nullptr) c->walk->count = d.events.size() - c->walk->first;
}

void survey(void* user, const PointEvent& e) {
  auto* s = static_cast<SurveyCollector*>(user);
  if (e.kind == PointKind::kObjectStart) return;
  Skip mark;
  if (e.object_type < 32 && s->excluded[e.object_type]) {
    mark = Skip::kExcluded;
  } else if (std::binary_search(s->outside.begin(), s->outside.end(), key_of(e))) {
    if (e.kind == PointKind::kArea) return;  // the pass drew it
    mark = Skip::kRadius;
  } else {
    return;
  }
  if (s->data->events.size() >= kMapEventLimit) {
    stop(*s->data, s->slot);
    return;
  }
  PointEvent kept = e;  // where the file keeps it, as it keeps it
  kept.skip = mark;
  kept.north_after = kept.north_before;
  kept.east_after = kept.east_before;
  kept.heading_after = kept.heading_before;
  kept.designation = kept.designation_before;
  s->data->events.push_back(kept);
}

}  // namespace

Observer collector_observer(MapCollector& collector) { return {collect, &collector}; }
Observer survey_observer(SurveyCollector& s) { return {survey, &s}; }

std::vector<uint32_t> objects_outside_radius(const MapData& data) {
  std::vector<uint32_t> keys;
  for (const PointEvent& e : data.events) {
    if (e.kind == PointKind::kArea && e.skip == Skip::kRadius) keys.push_back(key_of(e));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

namespace {

constexpr double kSize = 900.0;   // drawing area, pixels
constexpr double kMargin = 60.0;  // around it
constexpr size_t kDrawnPoints = 15000;
constexpr size_t kDrawnFlags = 2000;  // flagged points drawn beyond the thinning
constexpr size_t kDrawnLabels = 400;
constexpr size_t kDrawnHeadings = 4000;  // runway bars and heading ticks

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
Number num(double v, int decimals) {
  Number n;
  n.text[format_fixed(n.text, v, decimals)] = '\0';
  return n;
}

// One style for each static object type, as the format's table gives it, and
// for moving objects.
Style style_of(uint16_t type) {
  if (type == 0) return {"moving", "#ff7f0e", Shape::kLine};
  const ObjectType* t = object_type(type);
  if (t == nullptr) return {"other", "#000000", Shape::kMarker};
  return {t->map_class, t->map_colour, t->map_shape};
}

const char* kind_name(PointKind k) {
  switch (k) {
    case PointKind::kArea:
      return "area";
    case PointKind::kReference:
      return "reference";
    case PointKind::kDelta:
      return "delta";
    case PointKind::kMountainVertex:
      return "mountain-vertex";
    case PointKind::kDynamicLocation:
      return "location";
    default:
      return "other";
  }
}

const char* skip_name(Skip s) {
  switch (s) {
    case Skip::kRadius:
      return " outside-radius";
    case Skip::kGate:
      return " gate-see-point";
    case Skip::kExcluded:
      return " excluded";
    case Skip::kNone:
      return "";
  }
  return "";
}

// How far a point may lie from its exact turn, in internal units, after the
// rounding of the field that holds it.
double allowed_error(PointKind k) {
  switch (k) {
    case PointKind::kArea:
      return 32768.0 + 1.0;  // whole FS units, the high word
    case PointKind::kDelta:
    case PointKind::kMountainVertex:
      return 128.0 + 1.0;  // steps of 256 from the reference
    default:
      return 0.5 + 0.001;  // 32-bit fields
  }
}

struct Check {
  double error = 0;
  bool flagged = false;
};

Check check_point(const MapData& d, const PointEvent& e) {
  Check c;
  if (e.skip != Skip::kNone) return c;
  double de = e.east_before - d.center_east, dn = e.north_before - d.center_north;
  double east = d.center_east + (d.cos_a * de - d.sin_a * dn);
  double north = d.center_north + (d.sin_a * de + d.cos_a * dn);
  c.error = std::max(std::fabs(e.east_after - east), std::fabs(e.north_after - north));
  c.flagged = !(c.error <= allowed_error(e.kind));
  return c;
}

// Internal units to pixels, North up.
struct View {
  double west = 0, north = 0, pixels_per_fs = 1;
  double x(double east) const { return kMargin + (east - west) / kInternalPerFs * pixels_per_fs; }
  double y(double n) const { return kMargin + (north - n) / kInternalPerFs * pixels_per_fs; }
};

View make_view(const MapData& d) {
  double min_e = INFINITY, max_e = -INFINITY, min_n = INFINITY, max_n = -INFINITY;
  auto include = [&](double n, double e) {
    if (!std::isfinite(n) || !std::isfinite(e)) return;
    min_e = std::min(min_e, e), max_e = std::max(max_e, e);
    min_n = std::min(min_n, n), max_n = std::max(max_n, n);
  };
  if (d.frame.kind == Frame::Kind::kGiven) {
    include(d.frame.south * kInternalPerFs, d.frame.west * kInternalPerFs);
    include(d.frame.north * kInternalPerFs, d.frame.east * kInternalPerFs);
  } else if (d.frame.kind == Frame::Kind::kTurn && d.center_known) {
    // Every point at any angle: the disc about the center through the point
    // farthest from it.
    double reach = d.radius_limited ? std::fabs(d.radius) : 0;
    for (const PointEvent& e : d.events) {
      if (is_point(e.kind))
        reach = std::max(reach, std::hypot(e.east_before - d.center_east, e.north_before - d.center_north));
    }
    include(d.center_north - reach, d.center_east - reach);
    include(d.center_north + reach, d.center_east + reach);
  } else {
    for (const PointEvent& e : d.events) {
      if (!is_point(e.kind)) continue;
      include(e.north_before, e.east_before);
      include(e.north_after, e.east_after);
    }
    if (d.center_known) {
      include(d.center_north, d.center_east);
      if (d.radius_limited && std::isfinite(d.radius)) {
        double r = std::fabs(d.radius);
        include(d.center_north + r, d.center_east + r);
        include(d.center_north - r, d.center_east - r);
      }
    }
  }
  View v;
  if (!(min_e <= max_e)) return v;
  double span = std::max({max_e - min_e, max_n - min_n, kInternalPerFs / 16});  // at least 1/16 FS unit
  v.pixels_per_fs = kSize / (span / kInternalPerFs);
  v.west = (min_e + max_e) / 2 - span / 2;
  v.north = (min_n + max_n) / 2 + span / 2;
  return v;
}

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

__attribute__((format(SCNTURN_PRINTF_FORMAT, 2, 3))) void put(SvgText* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char buffer[512];
  va_list first;
  va_copy(first, args);
  int n = std::vsnprintf(buffer, sizeof buffer, format, first);
  va_end(first);
  if (n >= 0 && static_cast<size_t>(n) < sizeof buffer) {
    out->text.append(buffer, static_cast<size_t>(n));
  } else if (n > 0) {
    size_t at = out->text.size();
    out->text.resize(at + static_cast<size_t>(n) + 1);
    std::vsnprintf(&out->text[at], static_cast<size_t>(n) + 1, format, args);
    out->text.resize(at + static_cast<size_t>(n));
  }
  va_end(args);
}
void put_text(SvgText* out, const char* text) { out->text += text; }

void escape(SvgText* out, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    // A UTF-8 letter stays itself (XML is UTF-8); a control character, or a
    // byte that is no part of a letter, which would make the file no XML, is '?'.
    auto byte = static_cast<unsigned char>(*p);
    if (byte >= 0x80) {
      size_t rest = 1;
      while (rest < 4 && p[rest] != '\0') ++rest;
      TextUnit u = next_unit(reinterpret_cast<const unsigned char*>(p), rest);
      if (u.control || u.length == 1) {
        out->text += '?';
      } else {
        out->text.append(p, u.length);
      }
      p += u.length - 1;
      continue;
    }
    switch (*p) {
      case '<':
        put_text(out, "&lt;");
        break;
      case '>':
        put_text(out, "&gt;");
        break;
      case '&':
        put_text(out, "&amp;");
        break;
      case '"':
        put_text(out, "&quot;");
        break;
      default:
        out->text +=
            static_cast<unsigned char>(*p) >= 0x20 && static_cast<unsigned char>(*p) < 0x7F ? *p : '?';
    }
  }
}

// A round length for the scale bar: 1, 2 or 5 times a power of ten, about a
// fifth of the width.
double scale_bar_fs(double width_fs) {
  double target = width_fs / 5;
  double p = std::pow(10.0, std::floor(std::log10(target)));
  for (double m : {5.0, 2.0, 1.0}) {
    if (m * p <= target) return m * p;
  }
  return p;
}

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

std::string bcd(int designation) {
  char b[8];
  std::snprintf(b, sizeof b, "%02X", designation & 0xFF);
  return b;
}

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
void gather_moving_rows(Drawing& d) {
  constexpr size_t kRowChars = 124;  // of 7 pixels, in the map's width
  size_t number = 0;
  for (const ObjectEvents& object : d.objects) {
    if (object.type != 0) continue;
    ++number;
    std::string row;
    bool named = false, listed = false;
    for (const PointEvent* e : object.events) {
      if (e->kind == PointKind::kObjectStart && !named) {
        row = e->text[0] != '\0' ? e->text : "Moving object " + std::to_string(number);
        row += ":";
        named = true;
      }
      if (e->kind != PointKind::kHeading || e->designation >= 0) continue;
      char change[48];
      std::snprintf(change, sizeof change, "%.3f -> %.3f", e->heading_before, e->heading_after);
      if (listed && row.size() + 2 + std::strlen(change) > kRowChars) {
        d.moving_rows.push_back(row + ",");
        row.clear();
      } else if (!row.empty()) {
        row += listed ? ", " : " ";
      }
      row += change;
      listed = true;
    }
    if (listed) d.moving_rows.push_back(row);
  }
}

// The check pass: every event to its object, every point checked once, the
// headings gathered.
void take_apart(Drawing& d) {
  const MapData& data = d.data;
  std::unordered_map<uint32_t, size_t> object_of;
  for (const PointEvent& e : data.events) {
    auto [at, added] = object_of.try_emplace(key_of(e), d.objects.size());
    if (added) {
      d.objects.emplace_back();
      d.objects.back().type = e.object_type;  // 0 in a dynamic file
    }
    d.objects[at->second].events.push_back(&e);
    if (is_point(e.kind)) ++d.points;
  }
  d.stride = d.points > kDrawnPoints ? (d.points + kDrawnPoints - 1) / kDrawnPoints : 1;
  d.checks.resize(data.events.size());
  for (size_t i = 0; i < data.events.size(); ++i) {
    const PointEvent& e = data.events[i];
    if (!is_point(e.kind)) continue;
    switch (e.skip) {
      case Skip::kNone:
        ++d.turned;
        d.checks[i] = check_point(data, e);
        d.flagged += d.checks[i].flagged;
        break;
      case Skip::kExcluded:
        ++d.by_exclusion;
        break;
      case Skip::kRadius:
        ++d.by_radius;
        break;
      case Skip::kGate:
        ++d.gate_points;
        break;
    }
  }
  for (const PointEvent& e : data.events) {
    if (e.kind == PointKind::kHeading) d.headings.push_back(&e);
  }
  for (const PointEvent* h : d.headings) d.runway_rows += h->designation >= 0;
  gather_moving_rows(d);
  d.heading_stride =
      d.headings.size() > kDrawnHeadings ? (d.headings.size() + kDrawnHeadings - 1) / kDrawnHeadings : 1;
}

// The picture's frame, its title and what the map shows; false, with the
// picture ended, when there are no points to draw.
bool write_header(Drawing& d) {
  SvgText* out = d.out;
  size_t panel_rows = 2 + std::min<size_t>(d.runway_rows, 12) + (d.runway_rows > 12) + 1 +
                      (d.moving_rows.empty() ? 0 : 1 + d.moving_rows.size());
  // Room for up to four rows of legend above the panel.
  d.height = d.map_bottom + 106 + 16.0 * static_cast<double>(panel_rows) + 20;
  put(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  put(out,
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%s\" height=\"%s\" viewBox=\"0 0 %s %s\" "
      "font-family=\"sans-serif\" font-size=\"12\">\n",
      num(d.width, 0).text, num(d.height, 0).text, num(d.width, 0).text, num(d.height, 0).text);
  put(out, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
  put_text(out, "<text class=\"title\" x=\"10\" y=\"20\" font-size=\"14\">");
  escape(out, d.data.title.c_str());
  put_text(out, "</text>\n");
  put_text(out, "<text x=\"10\" y=\"38\" fill=\"#555555\">North up, East right; faint: before");
  if (d.stride > 1) put(out, "; showing 1 point in %zu of %zu", d.stride, d.points);
  if (d.data.repeated_walks > 0) put(out, "; %zu repeated walks drawn once", d.data.repeated_walks);
  if (d.data.truncated) put(out, "; the map stops at its limit of %zu records", kMapEventLimit);
  put_text(out, "</text>\n");
  if (d.points > 0) return true;
  put_text(out,
           "<text class=\"empty\" x=\"50%\" y=\"50%\" text-anchor=\"middle\" font-size=\"20\">"
           "No objects to draw: the file holds no positions that scnturn would rotate</text>\n</svg>\n");
  return false;
}

// The view, the arcs' and the radius' settings, and the map's group with the
// radius circle.
void write_map_start(Drawing& d) {
  const MapData& data = d.data;
  d.v = make_view(data);
  // Displacement arcs, about the center, for turns of up to a quarter turn
  // unless asked otherwise.
  d.turn = std::fmod(data.degrees, 360.0);
  if (d.turn > 180) d.turn -= 360;
  if (d.turn <= -180) d.turn += 360;
  d.arcs = data.center_known && (data.arcs == 1 || (data.arcs == -1 && std::fabs(d.turn) <= 90));
  d.have_radius = data.center_known && data.radius_limited && std::isfinite(data.radius);
  put(d.out, "<g id=\"map\" data-x0=\"%s\" data-y0=\"%s\" data-pixels-per-fs=\"%s\">\n",
      num(d.v.x(0), 6).text, num(d.v.y(0), 6).text, num(d.v.pixels_per_fs, 6).text);
  if (d.have_radius) {
    put(d.out,
        "<circle class=\"radius\" cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"none\" stroke=\"#bcbd22\" "
        "stroke-width=\"1.5\" stroke-dasharray=\"6 4\"/>\n",
        num(d.v.x(data.center_east), 2).text, num(d.v.y(data.center_north), 2).text,
        num(std::fabs(data.radius) / kInternalPerFs * d.v.pixels_per_fs, 2).text);
  }
}

// The points of an object that this map draws, in file order: 1 in `stride`,
// and flagged ones beyond it up to their limit.
std::vector<const PointEvent*> drawn_points(Drawing& d, const ObjectEvents& object) {
  std::vector<const PointEvent*> drawn;
  for (const PointEvent* e : object.events) {
    if (!is_point(e->kind)) continue;
    bool kept = d.point_index++ % d.stride == 0;
    if (!kept && d.extra_flags < kDrawnFlags && d.check_of(e).flagged) {
      kept = true;
      ++d.extra_flags;
    }
    if (kept) drawn.push_back(e);
  }
  return drawn;
}

// A line object's shape through its points, before and after.
void write_shape(Drawing& d, const Style& style, const std::vector<const PointEvent*>& drawn) {
  size_t vertices = 0;  // the area is the object's box, not a vertex of its shape
  for (const PointEvent* e : drawn) vertices += e->kind != PointKind::kArea;
  if (style.shape != Shape::kLine || vertices < 2) return;
  for (int after = 0; after < 2; ++after) {
    put(d.out, "<polyline class=\"shape %s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\"%s points=\"",
        after ? "after" : "before", style.colour, after ? "1.5" : "1",
        after ? "" : " stroke-opacity=\"0.3\"");
    for (const PointEvent* e : drawn) {
      if (e->kind == PointKind::kArea) continue;
      put(d.out, "%s,%s ", num(d.v.x(after ? e->east_after : e->east_before), 2).text,
          num(d.v.y(after ? e->north_after : e->north_before), 2).text);
    }
    put_text(d.out, "\"/>\n");
  }
}

// One point: its arc, its marker before and after, and its rings.
void write_point(Drawing& d, const Style& style, const PointEvent* e) {
  SvgText* out = d.out;
  const View& v = d.v;
  const Check& c = d.check_of(e);
  double x0 = v.x(e->east_before), y0 = v.y(e->north_before), x1 = v.x(e->east_after),
         y1 = v.y(e->north_after);
  put(out, "<g class=\"point %s%s%s\" data-code=\"%02X\" data-before=\"%s,%s\" data-after=\"%s,%s\"",
      kind_name(e->kind), skip_name(e->skip), c.flagged ? " flagged" : "", e->code,
      num(e->east_before / kInternalPerFs, 5).text, num(e->north_before / kInternalPerFs, 5).text,
      num(e->east_after / kInternalPerFs, 5).text, num(e->north_after / kInternalPerFs, 5).text);
  if (c.flagged) put(out, " data-error=\"%s\"", num(c.error, 1).text);
  put_text(out, ">");
  if (d.arcs && e->skip == Skip::kNone && e->kind != PointKind::kArea) {
    double r = std::hypot(x0 - v.x(d.data.center_east), y0 - v.y(d.data.center_north));
    if (r > 0.5) {
      put(out,
          "<path class=\"arc\" d=\"M%s,%s A%s,%s 0 0 %d %s,%s\" fill=\"none\" "
          "stroke=\"#999999\" stroke-width=\"0.6\" stroke-dasharray=\"2 2\"/>",
          num(x0, 2).text, num(y0, 2).text, num(r, 2).text, num(r, 2).text, d.turn > 0 ? 1 : 0,
          num(x1, 2).text, num(y1, 2).text);
      d.any_arc = true;
    }
  }
  const char* fill = style.colour;
  double size = e->kind == PointKind::kArea ? 3 : style.shape == Shape::kMarker ? 4 : 2;
  if (e->skip == Skip::kNone) {
    put(out,
        "<rect class=\"before\" x=\"%s\" y=\"%s\" width=\"%s\" height=\"%s\" fill=\"%s\" "
        "fill-opacity=\"0.3\"/>",
        num(x0 - size / 2, 2).text, num(y0 - size / 2, 2).text, num(size, 2).text, num(size, 2).text, fill);
  }
  if (e->kind == PointKind::kArea) {
    d.any_area = true;
    put(out,
        "<rect class=\"after\" x=\"%s\" y=\"%s\" width=\"%s\" height=\"%s\" fill=\"none\" "
        "stroke=\"%s\"/>",
        num(x1 - 3, 2).text, num(y1 - 3, 2).text, num(6.0, 2).text, num(6.0, 2).text, fill);
  } else if (style.shape == Shape::kMarker) {
    d.any_marker = true;
    put(out, "<path class=\"after\" d=\"M%s,%s l4,4 l-4,4 l-4,-4 z\" fill=\"%s\"/>", num(x1, 2).text,
        num(y1 - 4, 2).text, fill);
  } else {
    d.any_dot = true;
    put(out, "<circle class=\"after\" cx=\"%s\" cy=\"%s\" r=\"2\" fill=\"%s\"/>", num(x1, 2).text,
        num(y1, 2).text, fill);
  }
  if (e->skip != Skip::kNone) {
    put(out,
        "<circle class=\"in-place\" cx=\"%s\" cy=\"%s\" r=\"4.5\" fill=\"none\" "
        "stroke=\"#888888\" stroke-width=\"1.2\"/>",
        num(x1, 2).text, num(y1, 2).text);
    d.any_in_place = true;
  }
  if (c.flagged) {
    put(out,
        "<circle class=\"flag\" cx=\"%s\" cy=\"%s\" r=\"7\" fill=\"none\" stroke=\"#ff0000\" "
        "stroke-width=\"2\"/>",
        num(x1, 2).text, num(y1, 2).text);
    d.any_flagged = true;
  }
  put_text(out, "</g>\n");
  d.occupied.mark(x1 - 4, y1 - 4, x1 + 4, y1 + 4);
}

// A runway's bars before and after, and its label.
void write_runway(Drawing& d, const Style& style, const PointEvent* e) {
  const View& v = d.v;
  d.any_runway = true;
  const double half = 24;
  for (int after = 0; after < 2; ++after) {
    Direction dir = d.direction(after ? e->heading_after : e->heading_before);
    double dx = dir.dx, dy = dir.dy;
    double x = v.x(after ? e->east_after : e->east_before), y = v.y(after ? e->north_after : e->north_before);
    put(d.out,
        "<line class=\"runway-bar %s\" x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" stroke=\"%s\" "
        "stroke-width=\"6\"%s stroke-linecap=\"butt\"/>\n",
        after ? "after" : "before", num(x - dx * half, 2).text, num(y - dy * half, 2).text,
        num(x + dx * half, 2).text, num(y + dy * half, 2).text, style.colour,
        after ? "" : " stroke-opacity=\"0.25\"");
    if (after)
      d.occupied.mark(std::min(x - dx * half, x + dx * half) - 3, std::min(y - dy * half, y + dy * half) - 3,
                      std::max(x - dx * half, x + dx * half) + 3, std::max(y - dy * half, y + dy * half) + 3);
  }
  std::string text = e->skip == Skip::kNone ? bcd(e->designation_before) + " \u2192 " + bcd(e->designation)
                                            : bcd(e->designation);
  if (d.labels.size() < kDrawnLabels)
    d.labels.push_back({v.x(e->east_after), v.y(e->north_after), text, "designation", false});
}

// A moving object's heading, as a tick from its place.
void write_heading_tick(Drawing& d, const Style& style, const PointEvent* e) {
  Direction dir = d.direction(e->heading_after);
  double x = d.v.x(e->east_after), y = d.v.y(e->north_after);
  put(d.out,
      "<line class=\"heading\" x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" stroke=\"%s\" "
      "stroke-width=\"1.5\"/>\n",
      num(x, 2).text, num(y, 2).text, num(x + dir.dx * 12, 2).text, num(y + dir.dy * 12, 2).text,
      style.colour);
  d.any_heading_tick = true;
}

// An object: its shape and points, then its runway bars, headings, and the
// names and texts it gives labels.
void write_object(Drawing& d, const ObjectEvents& object) {
  Style style = style_of(object.type);
  d.present_type[std::min<uint16_t>(object.type, 31)] = true;
  std::vector<const PointEvent*> drawn = drawn_points(d, object);
  put(d.out, "<g class=\"object %s\">\n", style.name);
  write_shape(d, style, drawn);
  for (const PointEvent* e : drawn) write_point(d, style, e);
  const char* pending_name = nullptr;
  for (const PointEvent* e : object.events) {
    if (e->kind == PointKind::kObjectStart && e->text[0] != '\0') pending_name = e->text;
    if (e->kind == PointKind::kDynamicLocation && pending_name != nullptr && d.labels.size() < kDrawnLabels) {
      d.labels.push_back({d.v.x(e->east_after), d.v.y(e->north_after), pending_name, "name"});
      pending_name = nullptr;
    }
    if (e->kind == PointKind::kText && e->text[0] != '\0' && d.labels.size() < kDrawnLabels) {
      d.labels.push_back({d.v.x(e->east_after), d.v.y(e->north_after), e->text, "see-text"});
    }
    if (e->kind != PointKind::kHeading || d.heading_index++ % d.heading_stride != 0) continue;
    if (e->designation >= 0) {
      write_runway(d, style, e);
    } else {
      write_heading_tick(d, style, e);
    }
  }
  put_text(d.out, "</g>\n");
}

// The center of rotation, as a cross.
void write_center(Drawing& d) {
  if (!d.data.center_known) return;
  double cx = d.v.x(d.data.center_east), cy = d.v.y(d.data.center_north);
  put(d.out,
      "<g class=\"center\" data-at=\"%s,%s\"><line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" "
      "stroke=\"black\" stroke-width=\"2\"/><line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" "
      "stroke=\"black\" stroke-width=\"2\"/></g>\n",
      num(cx, 2).text, num(cy, 2).text, num(cx - 8, 2).text, num(cy, 2).text, num(cx + 8, 2).text,
      num(cy, 2).text, num(cx, 2).text, num(cy - 8, 2).text, num(cx, 2).text, num(cy + 8, 2).text);
  d.occupied.mark(cx - 10, cy - 10, cx + 10, cy + 10);
}

// What was wanted, in red: a ring where a point should be with a line from
// where it landed, or a runway's wanted heading through where it landed.
void write_wanted(Drawing& d) {
  for (const WantedMark& w : d.data.wanted) {
    double x = d.v.x(w.east), y = d.v.y(w.north);
    if (w.heading) {
      Direction to = d.direction(w.want_heading);
      put(d.out,
          "<line class=\"wanted-heading\" x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" stroke=\"#d62728\" "
          "stroke-width=\"1.5\" stroke-dasharray=\"5 3\"/>\n",
          num(x - 40 * to.dx, 2).text, num(y - 40 * to.dy, 2).text, num(x + 40 * to.dx, 2).text,
          num(y + 40 * to.dy, 2).text);
    } else {
      double wx = d.v.x(w.want_east), wy = d.v.y(w.want_north);
      put(d.out,
          "<g class=\"wanted\"><line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" stroke=\"#d62728\" "
          "stroke-width=\"1.5\"/><circle cx=\"%s\" cy=\"%s\" r=\"6\" fill=\"none\" stroke=\"#d62728\" "
          "stroke-width=\"1.5\"/></g>\n",
          num(x, 2).text, num(y, 2).text, num(wx, 2).text, num(wy, 2).text, num(wx, 2).text, num(wy, 2).text);
      d.occupied.mark(wx - 7, wy - 7, wx + 7, wy + 7);
    }
  }
}

// Labels where they cover no marker, bar, the center or another label, inside
// the map: the first free place of eight rings about the point, the nearest
// first; where none is free, the place inside the map that covers least. A
// label set apart from its point, and every runway number, has a leader line
// to it. Ends the map's group.
void write_labels(Drawing& d) {
  SvgText* out = d.out;
  const double left = 2, top = 44, right = d.width - 2,
               bottom = d.map_bottom - 30;  // clear of title and scale
  for (const Label& l : d.labels) {
    double w = 7.0 * static_cast<double>(l.text.size()) + 2, h = 13;
    double best_x = l.x + 8, best_y = l.y - 8, best_ring = 0;
    size_t best_cover = static_cast<size_t>(-1);
    for (double ring : {10.0, 22.0, 36.0, 52.0, 70.0, 90.0, 115.0, 145.0}) {
      const double offsets[][2] = {{ring, -ring},         {ring, ring + h},  {-ring - w, -ring},
                                   {-ring - w, ring + h}, {-w / 2, -ring},   {-w / 2, ring + h},
                                   {ring, h / 2},         {-ring - w, h / 2}};
      for (const auto& o : offsets) {
        double x = l.x + o[0], y = l.y + o[1];  // the text's baseline start
        if (x < left || x + w > right || y - h < top || y + 2 > bottom) continue;
        size_t cover = d.occupied.covered(x, y - h, x + w, y + 2);
        if (cover < best_cover) {
          best_x = x, best_y = y, best_ring = ring;
          best_cover = cover;
        }
        if (cover == 0) break;
      }
      if (best_cover == 0) break;
    }
    d.occupied.mark(best_x, best_y - h, best_x + w, best_y + 2);
    double x0 = best_x, y0 = best_y - h, x1 = best_x + w, y1 = best_y + 2;
    if (best_ring > 10 || std::strcmp(l.css, "designation") == 0) {
      // From the point to the nearest point of the label's box: a runway's
      // number always shows which bar it names.
      double lx = std::clamp(l.x, x0, x1), ly = std::clamp(l.y, y0, y1);
      put(out,
          "<line class=\"leader\" x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" stroke=\"#888888\" "
          "stroke-width=\"0.6\"/>\n",
          num(l.x, 2).text, num(l.y, 2).text, num(lx, 2).text, num(ly, 2).text);
    }
    put(out, "<text class=\"label %s\" x=\"%s\" y=\"%s\" data-box=\"%s,%s,%s,%s\"%s>", l.css,
        num(best_x, 2).text, num(best_y, 2).text, num(x0, 2).text, num(y0, 2).text, num(x1, 2).text,
        num(y1, 2).text, std::strcmp(l.css, "designation") == 0 ? " font-weight=\"bold\"" : "");
    if (l.from_file) {
      escape(out, l.text.c_str());
    } else {
      put_text(out, l.text.c_str());
    }
    put_text(out, "</text>\n");
  }
  put_text(out, "</g>\n");
}

// The scale bar and the legend of what the map holds; returns the legend's
// last row.
double write_legend(Drawing& d) {
  SvgText* out = d.out;
  const View& v = d.v;
  double bar_fs = scale_bar_fs(kSize / v.pixels_per_fs);
  double base = d.map_bottom - 15;
  put(out,
      "<g class=\"scale\"><line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" stroke=\"black\" "
      "stroke-width=\"3\"/><text x=\"%s\" y=\"%s\">%g FS unit%s</text></g>\n",
      num(kMargin, 2).text, num(base, 2).text, num(kMargin + bar_fs * v.pixels_per_fs, 2).text,
      num(base, 2).text, num(kMargin, 2).text, num(base - 8, 2).text, bar_fs, bar_fs == 1 ? "" : "s");
  put_text(out, "<g class=\"legend\">");
  double lx = kMargin, ly = d.map_bottom + 10;
  auto item = [&](const char* name, const char* text, auto&& swatch) {
    if (lx > d.width - 140) {
      lx = kMargin;
      ly += 18;
    }
    put(out, "<g class=\"legend-item\" data-item=\"%s\">", name);
    swatch(lx, ly);
    put(out, "<text x=\"%s\" y=\"%s\">%s</text></g>", num(lx + 16, 2).text, num(ly + 4, 2).text, text);
    lx += 16 + 7.0 * static_cast<double>(std::strlen(text)) + 18;
  };
  auto bar = [&](const char* colour, double thickness, const char* more) {
    return [=](double x, double y) {
      put(out, "<rect x=\"%s\" y=\"%s\" width=\"12\" height=\"%s\" fill=\"%s\"%s/>", num(x, 2).text,
          num(y - thickness / 2, 2).text, num(thickness, 1).text, colour, more);
    };
  };
  auto ring = [&](const char* stroke, const char* more) {
    return [=](double x, double y) {
      put(out, "<circle cx=\"%s\" cy=\"%s\" r=\"5\" fill=\"none\" stroke=\"%s\"%s/>", num(x + 6, 2).text,
          num(y, 2).text, stroke, more);
    };
  };
  bool other = false;
  for (size_t t = 0; t < d.present_type.size(); ++t) {
    other |= d.present_type[t] && std::strcmp(style_of(static_cast<uint16_t>(t)).name, "other") == 0;
  }
  // The static types in the format's order, then moving objects.
  for (const ObjectType& type : kObjectTypes) {
    if (!d.present_type[type.code]) continue;
    Style s = style_of(type.code);
    item(s.name, s.name, bar(s.colour, 4, ""));
  }
  if (d.present_type[0]) {
    Style s = style_of(0);
    item(s.name, s.name, bar(s.colour, 4, ""));
  }
  if (other) item("other", "other", bar("#000000", 4, ""));
  item("before", "before (faint)", bar("#444444", 4, " fill-opacity=\"0.3\""));
  // The shapes of the points, after the turn, in the colour of their type.
  if (d.any_area) {
    item("shape-area", "area record", [&](double x, double y) {
      put(out, "<rect x=\"%s\" y=\"%s\" width=\"6\" height=\"6\" fill=\"none\" stroke=\"#444444\"/>",
          num(x + 3, 2).text, num(y - 3, 2).text);
    });
  }
  if (d.any_marker) {
    item("shape-marker", "beacon, gate, building", [&](double x, double y) {
      put(out, "<path d=\"M%s,%s l4,4 l-4,4 l-4,-4 z\" fill=\"#444444\"/>", num(x + 6, 2).text,
          num(y - 4, 2).text);
    });
  }
  if (d.any_dot) {
    item("shape-point", "point of a shape or path", [&](double x, double y) {
      put(out, "<circle cx=\"%s\" cy=\"%s\" r=\"2\" fill=\"#444444\"/>", num(x + 6, 2).text, num(y, 2).text);
    });
  }
  if (d.data.center_known) {
    item("center", "center of rotation", [&](double x, double y) {
      put(out, "<path d=\"M%s,%s h12 m-6,-6 v12\" stroke=\"black\" stroke-width=\"2\"/>", num(x, 2).text,
          num(y, 2).text);
    });
  }
  if (d.have_radius) item("radius", "/R radius", ring("#bcbd22", " stroke-dasharray=\"3 2\""));
  if (d.any_runway) item("runway-bars", "runway before \u2192 after", bar("#444444", 6, ""));
  if (d.any_heading_tick) item("headings", "moving object heading", bar("#ff7f0e", 1.5, ""));
  if (d.any_arc) item("arcs", "turn about the center", bar("#999999", 1, ""));
  if (d.any_in_place) item("in-place", "left in place (/X, /R, gate)", ring("#888888", ""));
  if (d.any_flagged) item("flagged", "off its turn", ring("#ff0000", " stroke-width=\"2\""));
  if (!d.data.wanted.empty())
    item("wanted", "wanted: where it lands \u2192 where wanted", ring("#d62728", ""));
  put_text(out, "</g>\n");
  return ly;
}

// A value that "%.5f" shows as zero, without the sign of a tiny negative one.
double unsigned_zero(double v) { return std::fabs(v) < 0.000005 ? 0.0 : v; }

// The check under the map: counts, runway numbers and headings.
void write_panel(Drawing& d, double legend_y) {
  SvgText* out = d.out;
  double py = legend_y + 34;
  auto row = [&](const char* css, const std::string& text) {
    put(out, "<text class=\"%s\" x=\"%s\" y=\"%s\">", css, num(kMargin, 2).text, num(py, 2).text);
    escape(out, text.c_str());
    put_text(out, "</text>\n");
    py += 16;
  };
  put_text(out, "<g class=\"panel\">\n");
  char text[300];
  std::snprintf(text, sizeof text,
                "Points turned: %zu; left in place: %zu by /X, %zu outside /R, %zu timing-gate SEE points; "
                "flagged: %zu",
                d.turned, d.by_exclusion, d.by_radius, d.gate_points, d.flagged);
  row("counts", text);
  std::snprintf(text, sizeof text,
                "A point is flagged when it lies farther from its exact turn (sin %.5f, cos %.5f) than its "
                "field's step allows.",
                unsigned_zero(d.data.sin_a), unsigned_zero(d.data.cos_a));
  row("note", text);
  size_t shown = 0;
  for (const PointEvent* h : d.headings) {
    if (h->designation < 0) continue;
    if (shown++ == 12) {
      std::snprintf(text, sizeof text, "... and %zu more runways", d.runway_rows - 12);
      row("runway-row", text);
      break;
    }
    std::snprintf(text, sizeof text, "Runway %s -> %s: heading %.3f -> %.3f degrees%s",
                  bcd(h->designation_before).c_str(), bcd(h->designation).c_str(), h->heading_before,
                  h->heading_after, h->skip == Skip::kNone ? "" : " (left in place)");
    row("runway-row", text);
  }
  if (d.runway_rows == 0) row("runway-row", "No runways.");
  if (!d.moving_rows.empty()) {
    row("heading-row", "Moving objects, each heading before -> after, degrees:");
    for (const std::string& text : d.moving_rows) row("heading-row", text);
  }
  put_text(out, "</g>\n</svg>\n");
}

// The whole map into `text`.
void draw_svg_map(SvgText& text, const MapData& data) {
  auto d = std::make_unique<Drawing>(&text, data);
  take_apart(*d);
  if (!write_header(*d)) return;
  write_map_start(*d);
  for (const ObjectEvents& object : d->objects) write_object(*d, object);
  write_center(*d);
  write_wanted(*d);
  write_labels(*d);
  double legend_y = write_legend(*d);
  write_panel(*d, legend_y);
}

}  // namespace

std::string svg_map_text(const MapData& data) {
  SvgText text;
  draw_svg_map(text, data);
  return std::move(text.text);
}

void write_svg_map(FILE* out, const MapData& data) {
  SvgText text;
  draw_svg_map(text, data);
  std::fwrite(text.text.data(), 1, text.text.size(), out);
}

}  // namespace scnturn
