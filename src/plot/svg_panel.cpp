// Under the map: the scale bar, the legend of what it holds, and the panel
// with the check's counts, the runways and the moving objects' headings.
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
#include "plot/svg_drawing.h"

namespace scnturn::svg {

namespace {

// A value that "%.5f" shows as zero, without the sign of a tiny negative one.
double unsigned_zero(double v) { return std::fabs(v) < 0.000005 ? 0.0 : v; }

}  // namespace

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

}  // namespace scnturn::svg
