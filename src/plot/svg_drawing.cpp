// The map's parts that every step uses: numbers, styles, the check of a
// point, the view, the text, and the data taken apart.
#include "plot/svg_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/format.h"
#include "listing/fast_format.h"
#include "listing/listing.h"

namespace scnturn::svg {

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

std::string bcd(int designation) {
  char b[8];
  std::snprintf(b, sizeof b, "%02X", designation & 0xFF);
  return b;
}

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

}  // namespace scnturn::svg
