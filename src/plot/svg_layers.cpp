// The map's layers: its frame and title, each object's shape, points, bars
// and ticks, the center, what was wanted, and the labels.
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

}  // namespace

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
  // Where FS units fall (x = x0 + ppf E, y = y0 - ppf N) and the drawing's
  // box (x, y, width, height): what the page reads of the map.
  put(d.out,
      "<g id=\"map\" data-x0=\"%s\" data-y0=\"%s\" data-pixels-per-fs=\"%s\" data-drawing-box=\"%s %s %s "
      "%s\">\n",
      num(d.v.x(0), 6).text, num(d.v.y(0), 6).text, num(d.v.pixels_per_fs, 6).text, num(kMargin, 0).text,
      num(kMargin, 0).text, num(kSize, 0).text, num(kSize, 0).text);
  if (d.have_radius) {
    put(d.out,
        "<circle class=\"radius\" cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"none\" stroke=\"#bcbd22\" "
        "stroke-width=\"1.5\" stroke-dasharray=\"6 4\"/>\n",
        num(d.v.x(data.center_east), 2).text, num(d.v.y(data.center_north), 2).text,
        num(std::fabs(data.radius) / kInternalPerFs * d.v.pixels_per_fs, 2).text);
  }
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

}  // namespace scnturn::svg
