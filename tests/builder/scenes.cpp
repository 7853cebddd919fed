/*
 * Builds fixed scenes whose expected form after any number of clockwise quarter turns can be
 * produced directly, plus two large dynamic files whose table entries share path bytes. For the
 * turned scenes, Turn maps offsets and headings, Deltas does the same for delta points while
 * gathering their ranges, and the builder functions turn the results into records. Whatever is
 * written without passing through Turn is the same in each version of a scene. The large scenes
 * patch the header and table entry of a small dynamic file and repeat that entry.
 */
#include "builder/scenes.h"

#include <algorithm>

namespace build {
namespace {

// Positions given as offsets in FS units from the center, turned clockwise.
struct Turn {
  // Only the low two bits count, so 4 equals 0 and -1 equals 3.
  int q;
  // Each pass maps (east, north) to (north, -east): a point due north at (0, 1) goes to (1, 0),
  // due east. Both inputs are needed for either result, hence the saved copy.
  void turn(double& de, double& dn) const {
    for (int i = 0; i < (q & 3); ++i) {
      double e = de;
      de = dn;
      dn = -e;
    }
  }
  double east(double de, double dn) const {
    turn(de, dn);
    return kSceneCenter + de;
  }
  double north(double de, double dn) const {
    turn(de, dn);
    return kSceneCenter + dn;
  }
  int area_east(int de, int dn) const { return static_cast<int>(east(de, dn)); }
  int area_north(int de, int dn) const { return static_cast<int>(north(de, dn)); }
  // A quarter turn is 0x4000, and the cast wraps a full circle: 0xC000 turned once is 0.
  uint16_t heading(uint16_t w) const { return static_cast<uint16_t>(w + 0x4000 * (q & 3)); }
  // Turns the heading into tens of degrees, rounded, with one decimal digit in each half of the
  // byte. 0x4000 is 90 degrees and gives 0x09; turned once it is 180 degrees, so n is 18 and the
  // byte 0x18.
  uint8_t designation(uint16_t w) const {
    unsigned n = (static_cast<unsigned>(heading(w)) * 360 / 65536 + 5) / 10;  // exact for these words
    return static_cast<uint8_t>((n / 10) * 16 + n % 10);
  }
};

// Delta points of one reference point, and the ranges of the words written.
struct Deltas {
  // Held by reference, so the Turn must outlive this object.
  const Turn& t;
  bool turned;
  // Starting from zero keeps the reference point itself inside the ranges.
  int e_min = 0, e_max = 0, n_min = 0, n_max = 0;
  Deltas(const Turn& turn, bool is_turned) : t(turn), turned(is_turned) {}
  // (de, dn): the point's offset from its reference, FS units.
  std::pair<double, double> at(double de, double dn, bool counted = true) {
    if (turned) t.turn(de, dn);
    if (counted && turned) {
      // delta_steps() returns an unsigned word; without the signed cast, -0.25 would count as
      // 65472 and not -64.
      int we = static_cast<int16_t>(delta_steps(de)), wn = static_cast<int16_t>(delta_steps(dn));
      e_min = std::min(e_min, we);
      e_max = std::max(e_max, we);
      n_min = std::min(n_min, wn);
      n_max = std::max(n_max, wn);
    }
    return {de, dn};
  }
  Bytes delta(double de, double dn, uint8_t code = 0x40) {
    auto p = at(de, dn);
    return build::delta(p.first, p.second, code);
  }
  // Covers only the points passed through at() or delta() so far, so call it after the last of
  // them.
  Bytes ranges() const {
    Bytes e = east_range(), n = north_range();
    set_word(e, 2, static_cast<uint16_t>(e_min));
    set_word(e, 4, static_cast<uint16_t>(e_max));
    set_word(n, 2, static_cast<uint16_t>(n_min));
    set_word(n, 4, static_cast<uint16_t>(n_max));
    return join({e, n});
  }
};

// Records that any object may hold and that nothing changes.
Bytes common_records() {
  // A jump's word counts its own 3 bytes and those it spans: jump(8) is followed by 5 filler bytes
  // and jump(19) by 16. The fillers are one-byte marker codes, so they also read as records one by
  // one. The final jump(4) spans one byte more than this list holds.
  return join({marker(0x00),
               marker(0x01),
               marker(0x02),
               marker(0x03),
               marker(0x35),
               marker(0x4C),
               marker(0x52),
               marker(0x17),
               marker(0x19),
               marker(0x29),
               marker(0x2F),
               marker(0x43),
               marker(0x51),
               marker(0x22),
               marker(0x9E),
               marker(0x6F),
               see_skip(),
               conditional(0x20),
               conditional(0x23),
               variable(Bytes{1, 2, 3, 4}),
               variable(Bytes{5, 6}, 0x4D),
               line_colour(0x04),
               five_byte(0x12),
               five_byte(0x1E),
               five_byte(0xE2, 0x0C),
               five_byte(0xEF),
               five_byte(0xF6),
               five_byte(0xF8),
               five_byte(0xFA),
               five_byte(0x00),
               branch(9),
               branch(5, 0x8B),
               jump(8),
               Bytes(5, 0x17),
               jump(19, 0x8E),
               Bytes(16, 0x19),
               jump(4)});
}

// An area and a reference point with delta points and ranges: what polygons,
// rivers, roads and lines are made of.
Bytes outline(const Turn& t, int de, int dn) {
  Deltas d(t, true);
  Bytes a = area(t.area_north(de, dn), t.area_east(de, dn));
  Bytes c = center_point(t.east(de, dn), t.north(de, dn));
  // Unturned, the three points give east words from -64 to 256 and north words from -384 to 512.
  // After one turn the ranges become -384 to 512 east and -256 to 64 north, so lowest and highest
  // swap roles on one axis.
  Bytes first = d.delta(1.0, 0.5);
  Bytes second = d.delta(-0.25, 2.0, 0x41);
  Bytes third = d.delta(0.5, -1.5, 0xC0);
  return join({a, c, first, second, third, d.ranges()});
}

// A building wall of every kind the format gives a length of its own, and one
// of the rest.
Bytes walls() {
  Bytes all;
  for (uint8_t kind :
       {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0D, 0x29, 0x2E, 0x33, 0x34, 0x42, 0x43, 0x4C}) {
    Bytes w = wall(kind);
    all.insert(all.end(), w.begin(), w.end());
  }
  return all;
}

}  // namespace

Bytes every_code_scene(int quarter_turns) {
  Turn t{quarter_turns};
  const Bytes common = common_records();

  // The ILS heading is 270, a quarter of 1080, plus 270 for each turn; at three turns it wraps to
  // 0.
  Bytes navaids = object(
      {area(t.area_north(2, 3), t.area_east(2, 3)), ndb(t.east(2, 3), t.north(2, 3)),
       vor(t.east(-4, 1), t.north(-4, 1)),
       ils(t.east(0.5, -2), t.north(0.5, -2), static_cast<uint16_t>(270 * (1 + (quarter_turns & 3)) % 1080)),
       marker4(0x44, "ME "), marker4(0x48, "ELI"), marker4(0x4E, "DB1"), common});

  std::vector<Section> sections = {section(kNavaid, {navaids})};
  const uint16_t outlined[] = {kPolygon, kRiver, kRoad, kLine};
  for (int i = 0; i < 4; ++i) {
    // Each type gets its own reference point, from (3, -2) to (6, -5).
    Bytes o = object({outline(t, 3 + i, -2 - i), common});
    sections.push_back(section(outlined[i], {o}));
  }

  // Two runways facing opposite ways. The designation is derived from the turned heading, so the
  // two stay in agreement.
  Bytes strip =
      object({area(t.area_north(0, 0), t.area_east(0, 0)),
              runway(t.east(1, 0), t.north(1, 0), t.designation(0x4000), t.heading(0x4000)),
              runway(t.east(-1, 0), t.north(-1, 0), t.designation(0xC000), t.heading(0xC000), 0xD0), common});
  sections.push_back(section(kRunway, {strip}));

  // A hill: the normal of triangle (1, 2, 3) is (0, -8192, 8192) after three
  // halvings; turned, the horizontal part of a normal turns with the hill.
  Deltas hill(t, true);
  // One step east and one step north, with the third point one unit higher. In the order east,
  // altitude, north, the edges (1, 0, 0) and (0, 1, 1) have the cross product (0, -1, 1), the
  // direction of the normal above.
  auto p1 = hill.at(0, 0), p2 = hill.at(1.0 / 256, 0), p3 = hill.at(0, 1.0 / 256);
  int16_t ne = 0, nn = 8192;
  // Same mapping as Turn::turn(), in whole numbers: the pair goes from (0, 8192) to (8192, 0), (0,
  // -8192) and (-8192, 0). The altitude part stays at -8192.
  for (int i = 0; i < (quarter_turns & 3); ++i) {
    int16_t e = ne;
    ne = nn;
    nn = static_cast<int16_t>(-e);
  }
  // The second point carries the high bit in its number, 0x82, while the triangle names it as
  // 0x02.
  Bytes mountain =
      object({area(t.area_north(-3, -3), t.area_east(-3, -3)), center_point(t.east(-3, -3), t.north(-3, -3)),
              mountain_point(0x01, p1.first, 0, p1.second), mountain_point(0x82, p2.first, 0, p2.second),
              mountain_point(0x03, p3.first, 1, p3.second), triangle(0x01, 0x02, 0x03, ne, -8192, nn),
              hill.ranges(), common});
  sections.push_back(section(kMountain, {mountain}));

  // In a timing gate only the delta point of a heading record moves; the
  // second point of a 0x2A record moves when its byte at +6 is 0x15.
  Deltas gate(t, true);
  // Points made through this one are neither turned nor counted, so the gate's ranges cover just
  // the heading record's point and the second 0x2A point.
  Deltas still(t, false);
  auto h = gate.at(0.5, 0.25);
  auto s1 = still.at(1, 1);
  auto s2 = gate.at(-1, 0.5);
  Bytes see = see_deltas(s1.first, s1.second, s2.first, s2.second);
  // This is also the high byte of the first point's north word, which goes from 0x0100 to 0x1500.
  // That point is not turned, so the word is the same in each version.
  see[6] = 0x15;
  Bytes gates =
      object({area(t.area_north(5, 5), t.area_east(5, 5)), center_point(t.east(5, 5), t.north(5, 5)),
              heading_delta(t.heading(0x2000), h.first, h.second), heading(t.heading(0x1000)), see,
              still.delta(2, 2), gate.ranges(), common});
  sections.push_back(section(kGate, {gates}));

  // The end code here lies inside the object: the jump(4) that closes the common records spans it,
  // and the object's length word covers it and the marker behind it.
  Bytes house =
      object({area(t.area_north(-6, 4), t.area_east(-6, 4)), building(0x36), building(0x01), walls(),
              see_text("HANGAR 1"), move_to(1), move_to(2, 0x33), common, end_code(), marker(0x17)});
  // The bytes from 0x36 on form a code that none of the named record builders produces, with a
  // marker behind them.
  Bytes shed = object({building(0x36), raw({0x36, 0xAA, 0xBB}), marker(0x19)});
  sections.push_back(section(kBuilding, {house, shed}));
  return static_file(center(kSceneCenter, kSceneCenter), sections);
}

Bytes every_path_code_scene(int quarter_turns) {
  Turn t{quarter_turns};
  Bytes circuit = join({initial_location(t.east(2, 0), t.north(2, 0), t.heading(0x0000)), aspect_change(),
                        next_location(t.east(2, 2), t.north(2, 2), t.heading(0x4000)), takeoff_landing(),
                        next_location(t.east(0, 2), t.north(0, 2), t.heading(0x8000)), end_of_pattern()});
  // Behind the 0x07 bytes stands a location with fixed position and heading, so the expected bytes
  // after that code do not change with the turn.
  Bytes broken = join({initial_location(t.east(-1, -1), t.north(-1, -1), t.heading(0xC000)),
                       raw({0x07, 1, 2}), initial_location(kSceneCenter - 5, kSceneCenter - 5, 0x1234)});
  return dynamic_file({{0x0101, "PIPER CUB", circuit}, {0x0202, "BALLOON", broken}});
}

// Makes a table in which each entry gives the same start and length. `entries` may be 1364 at
// most, since beyond that the unsigned subtraction for `room` wraps. Its last -1 keeps a byte for
// the end of the pattern.
Bytes shared_path_scene(size_t entries) {
  // The path fills what the table leaves of the largest file.
  size_t room = 65500 - 12 - 48 * entries - 1;
  Bytes path = initial_location(kSceneCenter, kSceneCenter, 0);
  for (int k = 0; path.size() + 21 <= room; ++k) {
    // Lays the points out in rows of 64, a quarter unit apart: k = 65 is one column east and one
    // row north.
    int column = k % 64, row = k / 64;
    path = join({path, next_location(kSceneCenter + column * 0.25, kSceneCenter + row * 0.25,
                                     static_cast<uint16_t>(k * 97))});
  }
  path = join({path, end_of_pattern()});
  // Built with a single object just to obtain a header and a filled entry, bytes 12 to 59. The
  // path length in that entry stays valid; its start does not, as the table grows.
  Bytes file = dynamic_file({{0x0101, "SHARED PATH", path}});
  // Every further entry names the same path.
  Bytes first(file.begin() + 12, file.begin() + 60);
  Bytes table;
  for (size_t i = 0; i < entries; ++i) {
    Bytes entry = first;
    set_word(entry, 0, static_cast<unsigned>(i + 1));
    set_word(entry, 4, static_cast<unsigned>(12 + 48 * entries));
    table.insert(table.end(), entry.begin(), entry.end());
  }
  Bytes header(file.begin(), file.begin() + 12);
  set_word(header, kTableCountField, static_cast<unsigned>(entries));
  set_word(header, kTableBoundField, static_cast<unsigned>(12 + 48 * entries));
  return join({header, table, path});
}

// Each entry starts one 21-byte record later than the one before and runs to the end of the same
// path, so the paths overlap. `entries` may be 1363 at most: the path needs at least one record,
// or the remainder below would divide by zero.
Bytes overlapping_paths_scene(size_t entries) {
  size_t path_start = 12 + 48 * entries;
  Bytes path;
  for (int k = 0; path_start + path.size() + 21 <= 65500; ++k) {
    int column = k % 64, row = k / 64;
    path = join({path, next_location(kSceneCenter + column * 0.25, kSceneCenter + row * 0.25,
                                     static_cast<uint16_t>(k * 97))});
  }
  size_t records = path.size() / 21;
  // The 21 zero bytes are a placeholder path; start and length are replaced in each entry, while
  // model and name are kept.
  Bytes first = dynamic_file({{0x0101, "WALK", Bytes(21, 0)}});
  Bytes header(first.begin(), first.begin() + 12), table;
  set_word(header, kTableCountField, static_cast<unsigned>(entries));
  set_word(header, kTableBoundField, static_cast<unsigned>(path_start));
  for (size_t i = 0; i < entries; ++i) {
    Bytes entry(first.begin() + 12, first.begin() + 60);
    // Starts wrap round to the first record when there are more entries than records.
    size_t start = path_start + 21 * (i % records);
    set_word(entry, 0, static_cast<unsigned>(i + 1));
    set_word(entry, 4, static_cast<unsigned>(start));
    set_word(entry, 6, static_cast<unsigned>(path_start + path.size() - start));
    table = join({table, entry});
  }
  return join({header, table, path});
}

}  // namespace build
