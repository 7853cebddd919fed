#include "plot/svg_map.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "numeric/trig.h"

namespace scnturn {

static void collect(void* user, const PointEvent& event) {
  auto* c = static_cast<MapCollector*>(user);
  PointEvent e = event;
  if (c->mark != Skip::kNone) {
    e.skip = c->mark;
    e.north_after = e.north_before;
    e.east_after = e.east_before;
  }
  c->data->events.push_back(e);
}

Observer collector_observer(MapCollector& collector) { return {collect, &collector}; }

namespace {

constexpr double kFs = 65536.0;
constexpr double kSize = 900.0;   // drawing area, pixels
constexpr double kMargin = 60.0;  // around it, for the legend and scale bar

const char* kind_name(PointKind k) {
  switch (k) {
    case PointKind::kArea:
      return "area";
    case PointKind::kReference:
      return "reference";
    case PointKind::kDelta:
      return "delta";
    case PointKind::kMountainVertex:
      return "mountain";
    case PointKind::kDynamicLocation:
      return "location";
    case PointKind::kHeading:
      return "heading";
  }
  return "point";
}

const char* kind_colour(PointKind k) {
  switch (k) {
    case PointKind::kArea:
      return "#d62728";
    case PointKind::kReference:
      return "#1f77b4";
    case PointKind::kDelta:
      return "#2ca02c";
    case PointKind::kMountainVertex:
      return "#8c564b";
    case PointKind::kDynamicLocation:
      return "#9467bd";
    case PointKind::kHeading:
      return "#000000";
  }
  return "#000000";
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

// Internal units to pixels, North up.
struct View {
  double min_e = 0, max_n = 0, scale = 1;
  double x(double east) const { return kMargin + (east - min_e) / kFs * scale; }
  double y(double north) const { return kMargin + (max_n - north) / kFs * scale; }
};

void escape(FILE* out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '<':
        std::fputs("&lt;", out);
        break;
      case '>':
        std::fputs("&gt;", out);
        break;
      case '&':
        std::fputs("&amp;", out);
        break;
      case '"':
        std::fputs("&quot;", out);
        break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F)
          std::fputc(c, out);
        else
          std::fputc('?', out);
    }
  }
}

// A round length for the scale bar: 1, 2 or 5 times a power of ten, about a
// fifth of the width.
double scale_bar_fs(double width_fs) {
  double target = width_fs / 5;
  double p = std::pow(10.0, std::floor(std::log10(target)));
  for (double m : {5.0, 2.0, 1.0})
    if (m * p <= target) return m * p;
  return p;
}

std::string bcd_text(int designation) {
  char b[8];
  std::snprintf(b, sizeof b, "%02X", designation & 0xFF);
  return b;
}

}  // namespace

void write_svg_map(FILE* out, const MapData& data) {
  const double width = kSize + 2 * kMargin, height = kSize + 2 * kMargin + 40;
  std::fprintf(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  std::fprintf(
      out,
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
      "font-family=\"sans-serif\" font-size=\"12\">\n",
      width, height, width, height);
  std::fprintf(out, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
  std::fputs("<text x=\"10\" y=\"20\" font-size=\"14\">", out);
  escape(out, data.title);
  std::fputs("</text>\n", out);

  // The view fits every position before and after, the center and the circle.
  double min_e = INFINITY, max_e = -INFINITY, min_n = INFINITY, max_n = -INFINITY;
  auto include = [&](double n, double e) {
    if (!std::isfinite(n) || !std::isfinite(e)) return;
    min_e = std::min(min_e, e), max_e = std::max(max_e, e);
    min_n = std::min(min_n, n), max_n = std::max(max_n, n);
  };
  size_t points = 0;
  for (const PointEvent& e : data.events) {
    if (e.kind == PointKind::kHeading) continue;
    ++points;
    include(e.north_before, e.east_before);
    include(e.north_after, e.east_after);
  }
  if (points == 0) {
    std::fputs(
        "<text class=\"empty\" x=\"50%\" y=\"50%\" text-anchor=\"middle\" font-size=\"20\">"
        "No objects to draw: the file holds no positions that scnturn would rotate</text>\n</svg>\n",
        out);
    return;
  }
  if (data.center_known) {
    include(data.center_north, data.center_east);
    if (data.radius_limited && std::isfinite(data.radius)) {
      double r = std::fabs(data.radius);
      include(data.center_north + r, data.center_east + r);
      include(data.center_north - r, data.center_east - r);
    }
  }
  double span = std::max({max_e - min_e, max_n - min_n, kFs / 16});  // at least 1/16 FS unit
  View v;
  v.scale = kSize / (span / kFs);
  v.min_e = (min_e + max_e) / 2 - span / 2;
  v.max_n = (min_n + max_n) / 2 + span / 2;

  std::fputs("<g id=\"map\">\n", out);
  if (data.center_known && data.radius_limited && std::isfinite(data.radius)) {
    std::fprintf(
        out,
        "<circle class=\"radius\" cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"none\" stroke=\"#ff7f0e\" "
        "stroke-dasharray=\"6 4\"/>\n",
        v.x(data.center_east), v.y(data.center_north), std::fabs(data.radius) / kFs * v.scale);
  }

  // Dynamic paths as polylines, before in grey and after in colour.
  std::map<uint16_t, std::vector<const PointEvent*>> paths;
  std::vector<uint16_t> path_order;
  for (const PointEvent& e : data.events) {
    if (e.kind != PointKind::kDynamicLocation) continue;
    if (!paths.count(e.object_end)) path_order.push_back(e.object_end);
    paths[e.object_end].push_back(&e);
  }
  for (uint16_t key : path_order) {
    const auto& p = paths[key];
    if (p.size() < 2) continue;
    for (int after = 0; after < 2; ++after) {
      std::fprintf(out,
                   "<polyline class=\"path %s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" points=\"",
                   after ? "after" : "before", after ? kind_colour(PointKind::kDynamicLocation) : "#bbbbbb",
                   after ? "1.5" : "1");
      for (const PointEvent* e : p) {
        std::fprintf(out, "%.2f,%.2f ", v.x(after ? e->east_after : e->east_before),
                     v.y(after ? e->north_after : e->north_before));
      }
      std::fputs("\"/>\n", out);
    }
  }

  // Every point: where it was, a thin line, and where it went.
  for (const PointEvent& e : data.events) {
    if (e.kind == PointKind::kHeading) continue;
    double x0 = v.x(e.east_before), y0 = v.y(e.north_before), x1 = v.x(e.east_after), y1 = v.y(e.north_after);
    std::fprintf(
        out, "<g class=\"point %s%s\" data-code=\"%02X\" data-before=\"%.5f,%.5f\" data-after=\"%.5f,%.5f\">",
        kind_name(e.kind), skip_name(e.skip), e.code, e.east_before / kFs, e.north_before / kFs,
        e.east_after / kFs, e.north_after / kFs);
    if (e.skip == Skip::kNone) {
      std::fprintf(
          out,
          "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"2.5\" fill=\"#bbbbbb\"/>"
          "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#bbbbbb\" stroke-width=\"0.5\"/>"
          "<circle class=\"after\" cx=\"%.2f\" cy=\"%.2f\" r=\"3\" fill=\"%s\"/>",
          x0, y0, x0, y0, x1, y1, x1, y1, kind_colour(e.kind));
    } else {  // left in place
      std::fprintf(
          out,
          "<circle class=\"in-place\" cx=\"%.2f\" cy=\"%.2f\" r=\"3.5\" fill=\"#dddddd\" stroke=\"%s\" "
          "stroke-width=\"1.5\"/>",
          x0, y0, kind_colour(e.kind));
    }
    std::fputs("</g>\n", out);
  }

  // Runways as bars along their new heading, with their new number; moving
  // objects' headings as short ticks.
  for (const PointEvent& e : data.events) {
    if (e.kind != PointKind::kHeading) continue;
    double rad = e.heading_after * 3.14159265358979323846 / 180.0;
    double dx = rounded_sin(rad), dy = -rounded_cos(rad);
    double x = v.x(e.east_after), y = v.y(e.north_after);
    if (e.designation >= 0) {
      double half = 24;
      std::fprintf(
          out,
          "<g class=\"runway\"><line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#333333\" "
          "stroke-width=\"6\" stroke-linecap=\"butt\"/><text class=\"designation\" x=\"%.2f\" y=\"%.2f\" "
          "font-weight=\"bold\">%s</text></g>\n",
          x - dx * half, y - dy * half, x + dx * half, y + dy * half, x + 10, y - 10,
          bcd_text(e.designation).c_str());
    } else {
      std::fprintf(out,
                   "<line class=\"heading\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" "
                   "stroke-width=\"1.5\"/>\n",
                   x, y, x + dx * 12, y + dy * 12, kind_colour(PointKind::kDynamicLocation));
    }
  }

  if (data.center_known) {
    double cx = v.x(data.center_east), cy = v.y(data.center_north);
    std::fprintf(out,
                 "<g class=\"center\"><line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"black\" "
                 "stroke-width=\"2\"/><line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"black\" "
                 "stroke-width=\"2\"/></g>\n",
                 cx - 8, cy, cx + 8, cy, cx, cy - 8, cx, cy + 8);
  }
  std::fputs("</g>\n", out);

  // Scale bar and legend under the map.
  double bar_fs = scale_bar_fs(span / kFs);
  double base = kSize + 2 * kMargin - 15;
  std::fprintf(out,
               "<g class=\"scale\"><line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"black\" "
               "stroke-width=\"3\"/><text x=\"%.2f\" y=\"%.2f\">%g FS unit%s</text></g>\n",
               kMargin, base, kMargin + bar_fs * v.scale, base, kMargin, base - 8, bar_fs,
               bar_fs == 1 ? "" : "s");
  std::fputs("<g class=\"legend\">", out);
  const PointKind kinds[] = {PointKind::kArea, PointKind::kReference, PointKind::kDelta,
                             PointKind::kMountainVertex, PointKind::kDynamicLocation};
  double lx = kMargin;
  double ly = base + 30;
  std::fprintf(
      out,
      "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"3\" fill=\"#bbbbbb\"/><text x=\"%.2f\" y=\"%.2f\">before</text>",
      lx, ly, lx + 8, ly + 4);
  lx += 70;
  for (PointKind k : kinds) {
    std::fprintf(out,
                 "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"3\" fill=\"%s\"/><text x=\"%.2f\" y=\"%.2f\">%s</text>",
                 lx, ly, kind_colour(k), lx + 8, ly + 4, kind_name(k));
    lx += 100;
  }
  std::fprintf(
      out,
      "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"3.5\" fill=\"#dddddd\" stroke=\"black\"/><text x=\"%.2f\" "
      "y=\"%.2f\">left in place</text>",
      lx, ly, lx + 8, ly + 4);
  std::fputs("</g>\n<text x=\"10\" y=\"40\" fill=\"#555555\">North up, East right</text>\n</svg>\n", out);
}

}  // namespace scnturn
