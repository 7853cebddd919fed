#include "plot/svg_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/format.h"
#include "numeric/trig.h"

namespace scnturn {
namespace {

std::string render(const MapData& map) {
  FILE* f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  write_svg_map(f, map);
  std::string text;
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  return text;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Points turned by 30 degrees about a center, each placed after by hand: on
// its turn, within its field's step of it, or beyond.
TEST(SvgMap, TheCheckFlagsPointsOffTheirTurnByMoreThanTheirFieldAllows) {
  MapData map;
  map.degrees = 30;
  double radians = 30.0 / 360.0 * -6.283185307;
  map.sin_a = rounded_sin(radians);
  map.cos_a = rounded_cos(radians);
  map.center_known = true;
  map.center_north = map.center_east = 1073741824.0;
  auto point = [&](PointKind kind, double de, double dn, double off_east) {
    PointEvent e{kind};
    e.object_type = 10;
    e.east_before = map.center_east + de;
    e.north_before = map.center_north + dn;
    e.east_after = map.center_east + (map.cos_a * de - map.sin_a * dn) + off_east;
    e.north_after = map.center_north + (map.sin_a * de + map.cos_a * dn);
    map.events.push_back(e);
  };
  const struct {
    PointKind kind;
    double off;
    bool flagged;
  } cases[] = {
      {PointKind::kReference, 0.4, false}, {PointKind::kReference, 3, true},  // 32-bit: half a unit
      {PointKind::kDelta, 120, false},     {PointKind::kDelta, 200, true},    // steps of 256
      {PointKind::kArea, 30000, false},    {PointKind::kArea, 70000, true},   // whole FS units
  };
  for (const auto& c : cases) point(c.kind, 655360, 131072, c.off);
  std::string svg = render(map);
  EXPECT_EQ(count(svg, " flagged\""), 3u);
  EXPECT_NE(svg.find("flagged: 3"), std::string::npos);
  EXPECT_NE(svg.find("data-item=\"flagged\""), std::string::npos);
  // A point left in place is never flagged, and the panel counts it.
  map.events[1].skip = Skip::kExcluded;
  svg = render(map);
  EXPECT_NE(svg.find("flagged: 2"), std::string::npos);
  EXPECT_NE(svg.find("left in place: 1 by /X"), std::string::npos);
}

MapData turned_map(double degrees) {
  MapData map;
  map.degrees = degrees;
  double radians = degrees / 360.0 * -6.283185307;
  map.sin_a = rounded_sin(radians);
  map.cos_a = rounded_cos(radians);
  map.center_known = true;
  map.center_north = map.center_east = 1073741824.0;
  return map;
}

PointEvent turned_point(const MapData& map, PointKind kind, double de, double dn) {
  PointEvent e{kind};
  e.object_type = 10;
  e.east_before = map.center_east + de;
  e.north_before = map.center_north + dn;
  e.east_after = map.center_east + (map.cos_a * de - map.sin_a * dn);
  e.north_after = map.center_north + (map.sin_a * de + map.cos_a * dn);
  return e;
}

// A turn clockwise seen from above is an arc clockwise on the screen (SVG's
// sweep flag 1), the other way round 0.
TEST(SvgMap, ArcsTurnTheWayThePointsTurn) {
  for (double degrees : {30.0, -30.0}) {
    MapData map = turned_map(degrees);
    map.events.push_back(turned_point(map, PointKind::kReference, 655360, 131072));
    std::string svg = render(map);
    size_t arc = svg.find("<path class=\"arc\" d=\"M");
    ASSERT_NE(arc, std::string::npos);
    std::string path = svg.substr(arc, svg.find('"', arc + 24) - arc);
    EXPECT_NE(path.find(degrees > 0 ? " 0 0 1 " : " 0 0 0 "), std::string::npos) << degrees << ": " << path;
  }
}

// A scene smaller than 1/16 FS unit is drawn at that size, not larger.
TEST(SvgMap, ASmallSceneIsDrawnAsASixteenthOfAnFsUnit) {
  MapData map = turned_map(0);
  map.events.push_back(turned_point(map, PointKind::kReference, 0, 0));
  map.events.push_back(turned_point(map, PointKind::kReference, 655, 0));  // 0.01 FS units out
  std::string svg = render(map);
  EXPECT_NE(svg.find(">0.01 FS units</text>"), std::string::npos) << svg.substr(0, 2000);
}

// The number after `attribute="` at its last place in `text` from `from`.
double last_number(const std::string& text, const std::string& attribute, size_t from = 0) {
  size_t at = text.rfind(attribute + "=\"");
  if (at == std::string::npos || at < from) return NAN;
  return std::stod(text.substr(at + attribute.size() + 2));
}

// The panel lists twelve runways and says how many more there are, and the
// picture ends as far below its last row whatever the number of runways:
// room is kept for the line of the rest only where it is written.
TEST(SvgMap, ThePanelListsTwelveRunwaysAndCountsTheRest) {
  double foot = NAN;
  for (int runways : {0, 1, 11, 12, 13, 20}) {
    MapData map = turned_map(30);
    map.events.push_back(turned_point(map, PointKind::kReference, 655360, 131072));
    for (int i = 0; i < runways; ++i) {
      PointEvent e = turned_point(map, PointKind::kHeading, 65536.0 * i, 0);
      e.object_type = 18;
      e.designation_before = 0x01 + i;
      e.designation = 0x04 + i;
      map.events.push_back(e);
    }
    std::string svg = render(map);
    EXPECT_EQ(count(svg, "class=\"runway-row\""), std::max(1, std::min(runways, 12) + (runways > 12 ? 1 : 0)))
        << runways;
    if (runways > 12) {
      EXPECT_NE(svg.find("... and " + std::to_string(runways - 12) + " more runways"), std::string::npos);
    }
    double height = std::stod(svg.substr(svg.find(" height=\"") + 9));
    double below = height - last_number(svg, "y", svg.find("<g class=\"panel\">"));
    if (runways == 0) continue;  // its "No runways." line stands where the others' space is
    if (std::isnan(foot)) foot = below;
    EXPECT_EQ(below, foot) << runways << " runways";
  }
}

// The scale bar is the longest of 1, 2 or 5 times a power of ten that is at
// most a fifth of the map's width, that length included.
TEST(SvgMap, TheScaleBarIsARoundLengthUpToAFifthOfTheWidth) {
  const struct {
    double width_fs;
    const char* text;
  } cases[] = {{10, ">2 FS units</text>"}, {25, ">5 FS units</text>"}, {5, ">1 FS unit</text>"},
               {9.9, ">1 FS unit</text>"}, {24, ">2 FS units</text>"}, {50, ">10 FS units</text>"}};
  for (const auto& c : cases) {
    MapData map = turned_map(30);
    map.frame = {Frame::Kind::kGiven, 0, 0, c.width_fs, c.width_fs};
    map.events.push_back(turned_point(map, PointKind::kReference, 0, 0));
    std::string svg = render(map);
    size_t scale = svg.find("<g class=\"scale\">");
    ASSERT_NE(scale, std::string::npos);
    std::string bar = svg.substr(scale, svg.find("</g>", scale) - scale);
    EXPECT_NE(bar.find(c.text), std::string::npos) << c.width_fs << ": " << bar;
    // The bar is as long on the map as the length it names.
    double length = std::stod(c.text + 1);
    EXPECT_NEAR(last_number(bar, "x2") - last_number(bar, "x1"), length * 900 / c.width_fs, 0.01) << bar;
  }
}

// A moving object's headings fill rows of up to 124 characters: a row of
// exactly that length stays whole, one character more goes on to the next.
TEST(SvgMap, MovingHeadingsWrapPastTheRowsWidthOnly) {
  for (const char* name : {"FUEL TRUCK 7", "FUEL TRUCK 17"}) {
    MapData map = turned_map(30);
    map.events.push_back(turned_point(map, PointKind::kReference, 655360, 131072));
    PointEvent start{PointKind::kObjectStart};
    start.object_type = 0;
    start.object_start = 9;
    std::snprintf(start.text, sizeof start.text, "%s", name);
    map.events.push_back(start);
    for (int i = 0; i < 7; ++i) {  // "0.000 -> 0.500" and so on, 14 characters each
      PointEvent h = turned_point(map, PointKind::kHeading, 0, 65536.0 * i);
      h.object_type = 0;
      h.object_start = 9;
      h.heading_before = i;
      h.heading_after = i + 0.5;
      map.events.push_back(h);
    }
    std::string svg = render(map);
    std::string first = std::string(name) + ": 0.000 -&gt; 0.500, 1.000 -&gt; 1.500, 2.000 -&gt; 2.500, " +
                        "3.000 -&gt; 3.500, 4.000 -&gt; 4.500, 5.000 -&gt; 5.500";
    if (std::strlen(name) == 12) {  // 12 + 2 + 7 * 14 + 6 * 2 = 124
      EXPECT_NE(svg.find(">" + first + ", 6.000 -&gt; 6.500</text>"), std::string::npos) << svg;
      EXPECT_EQ(count(svg, "class=\"heading-row\""), 2u);
    } else {
      EXPECT_NE(svg.find(">" + first + ",</text>"), std::string::npos) << svg;
      EXPECT_NE(svg.find(">6.000 -&gt; 6.500</text>"), std::string::npos) << svg;
      EXPECT_EQ(count(svg, "class=\"heading-row\""), 3u);
    }
  }
}

// Past 4,000 headings the map draws 1 in as many as keeps it at 4,000 or
// fewer, and no fewer than that.
TEST(SvgMap, HeadingsAreThinnedToTheirLimitAndNoFurther) {
  const struct { int headings, drawn; } cases[] = {{4000, 4000}, {4001, 2001}, {8000, 4000}, {8001, 2667}};
  for (const auto& c : cases) {
    MapData map = turned_map(30);
    map.events.push_back(turned_point(map, PointKind::kReference, 655360, 131072));
    for (int i = 0; i < c.headings; ++i) {
      PointEvent h = turned_point(map, PointKind::kHeading, 0, 0);
      h.object_type = 0;
      h.object_start = 9;
      map.events.push_back(h);
    }
    EXPECT_EQ(count(render(map), "<line class=\"heading\""), static_cast<size_t>(c.drawn)) << c.headings;
  }
}

struct Box {
  double x0, y0, x1, y1;
  bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// The value of each attribute in `names`, the first of each after `at`.
std::vector<double> numbers_after(const std::string& svg, size_t at,
                                  std::initializer_list<const char*> names) {
  std::vector<double> v;
  for (const char* name : names)
    v.push_back(std::stod(svg.substr(svg.find(std::string(name) + "=\"", at) + std::strlen(name) + 2)));
  return v;
}

Box label_box(const std::string& svg) {
  size_t at = svg.find("data-box=\"", svg.find("class=\"label designation\""));
  double x0, y0, x1, y1;
  EXPECT_EQ(std::sscanf(svg.c_str() + at, "data-box=\"%lf,%lf,%lf,%lf\"", &x0, &y0, &x1, &y1), 4);
  return {x0, y0, x1, y1};
}

// A runway's number stands clear of a wanted ring wherever the ring lies
// about it, as it does of the marks.
TEST(SvgMap, ARunwaysNumberStandsClearOfAWantedRing) {
  MapData plain = turned_map(30);
  plain.events.push_back(turned_point(plain, PointKind::kReference, -65536.0 * 20, -65536.0 * 20));
  PointEvent e = turned_point(plain, PointKind::kHeading, 65536.0 * 2, 0);
  e.object_type = 18;
  e.designation_before = 0x01;
  e.designation = 0x04;
  e.heading_before = 90;
  e.heading_after = 120;
  plain.events.push_back(e);
  const double ppf = numbers_after(render(plain), 0, {"data-pixels-per-fs"})[0];
  const PointEvent& landed = plain.events.back();
  for (int dx = -48; dx <= 48; dx += 4) {
    for (int dy = -48; dy <= 48; dy += 4) {
      MapData map = plain;
      map.wanted.push_back({landed.east_after, landed.north_after,
                            landed.east_after + dx / ppf * kInternalPerFs,
                            landed.north_after - dy / ppf * kInternalPerFs});
      std::string svg = render(map);
      std::vector<double> ring =
          numbers_after(svg, svg.find("<circle", svg.find("<g class=\"wanted\">")), {"cx", "cy"});
      EXPECT_FALSE(label_box(svg).overlaps({ring[0] - 6, ring[1] - 6, ring[0] + 6, ring[1] + 6}))
          << dx << "," << dy;
    }
  }
}

// The objects the pass left outside the radius are surveyed whole, in
// whatever order the walk met them.
TEST(SvgMap, TheSurveyFindsEveryObjectOutsideTheRadiusInAnyOrder) {
  MapData map;
  for (uint16_t start : {900, 300, 600}) {
    PointEvent area{PointKind::kArea};
    area.skip = Skip::kRadius;
    area.object_start = start;
    map.events.push_back(area);
  }
  SurveyCollector survey;
  survey.data = &map;
  survey.outside = objects_outside_radius(map);
  Observer watch = survey_observer(survey);
  for (uint16_t start : {300, 600, 900, 1200}) {
    PointEvent point{PointKind::kReference};
    point.object_start = start;
    watch.point(watch.user, point);
  }
  size_t kept = 0;
  for (const PointEvent& e : map.events) kept += e.kind == PointKind::kReference && e.skip == Skip::kRadius;
  EXPECT_EQ(kept, 3u);
}

// The map keeps kMapEventLimit events and not one more; an object met at the
// limit ends the collection as a point would.
TEST(SvgMap, TheCollectorStopsAtItsLimitExactly) {
  for (bool object_at_limit : {false, true}) {
    MapData map;
    MapCollector collector;
    collector.data = &map;
    Observer watch = collector_observer(collector);
    Observer* slot = &watch;
    collector.slot = &slot;
    PointEvent point{PointKind::kReference};
    for (size_t i = 0; i < kMapEventLimit; ++i) watch.point(watch.user, point);
    EXPECT_FALSE(map.truncated);
    PointEvent next{object_at_limit ? PointKind::kObjectStart : PointKind::kReference};
    next.object_start = 7;
    watch.point(watch.user, next);
    EXPECT_TRUE(map.truncated) << object_at_limit;
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(map.events.size(), kMapEventLimit);
  }
}

// A name's letters beyond ASCII stay themselves in the title; what would
// make the file no XML (markup, control characters, a byte of no letter) does not.
TEST(SvgMap, TheTitleKeepsUtf8LettersAndEscapesTheRest) {
  MapData map;
  // Letters of two, three and four bytes; a lone byte; a letter cut short at the end.
  map.title =
      "\xc3\x89glise <&> \"a\" \x1b[31m \xc2\x9b \xe9 \xe2\x82\xac A\xf0\x9f\x9b\xa9.SC1 \xf0\x9f\x9b";
  std::string svg = render(map);
  EXPECT_NE(
      svg.find(">\xc3\x89glise &lt;&amp;&gt; &quot;a&quot; ?[31m ? ? \xe2\x82\xac A\xf0\x9f\x9b\xa9.SC1 ??"
               "?</text>"),
      std::string::npos)
      << svg.substr(0, 600);
}

}  // namespace
}  // namespace scnturn
