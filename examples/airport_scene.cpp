// AIRPORT.SC1 and AIRPORT.DY1, written by make_sample.
//
// Positions are FS units east and north of the field's boundary center; the
// field is laid out the way its author left it, stale ranges, an ILS heading
// off by a unit and a runway number one off included, so that even a rotation
// of 0 degrees shows what the tool always recomputes.
#include "airport_scene.h"

namespace sample {

using namespace build;

namespace {
double E(double de) { return kFieldEast + de; }
double N(double dn) { return kFieldNorth + dn; }
int AE(int de) { return static_cast<int>(kFieldEast) + de; }
int AN(int dn) { return static_cast<int>(kFieldNorth) + dn; }
}  // namespace

Bytes airport_static() {
  // Beacons: an NDB to the west, a VOR on the field, an ILS for runway 13.
  Bytes beacons = object({area(AN(0), AE(-3)), ndb(E(-3.25), N(0.5)), line_colour(0x0C)});
  Bytes vor_station = object({area(AN(1), AE(1)), vor(E(1.0), N(1.25)), marker4(0x44, "ME ")});
  Bytes localizer = object(
      {area(AN(-1), AE(1)), ils(E(1.5), N(-1.0), 389), five_byte(0xF8), five_byte(0xF6), five_byte(0xFA)});

  // Apron and grass: polygons drawn from a reference point.
  Bytes apron =
      object({area(AN(0), AE(0)), center_point(E(0.25), N(-0.25)), delta(0.5, 0), delta(0.5, 0.375, 0x41),
              delta(0, 0.375, 0x41), east_range(), north_range(), line_colour(0x05)});
  Bytes grass =
      object({area(AN(2), AE(-1)), center_point(E(-1.0), N(2.0)), delta(1.25, -0.5), delta(0.75, 0.5, 0x41),
              delta(-0.5, 0.25, 0xC0), east_range(), north_range(), line_colour(0x0B)});
  Bytes creek = object({area(AN(-3), AE(-2)), center_point(E(-2.5), N(-3.0)), delta(1.0, 0.25),
                        delta(2.0, -0.125, 0x41), east_range(), north_range(), line_colour(0x06)});
  Bytes access_road = object({area(AN(-1), AE(-1)), center_point(E(-1.5), N(-0.5)), delta(0.75, 0.125),
                              east_range(), north_range(), line_colour(0x0A)});

  // Runway 13/31, and a grass strip 04/22 whose number was painted one off.
  Bytes runways = object({area(AN(0), AE(0)), runway(E(0.0), N(0.0), 0x13, 0x5A00),
                          runway(E(-0.5), N(0.75), 0x03, 0x1E00, 0xD0)});

  // A hill south-east of the field: four vertices, two triangles with normals
  // left at zero by the author.
  Bytes hill = object({area(AN(-4), AE(4)), center_point(E(4.0), N(-4.0)), mountain_point(0x01, 0, 0, 0),
                       mountain_point(0x02, 1.0, 0x0100, 0), mountain_point(0x03, 0.5, 0x0400, 0.75),
                       mountain_point(0x84, 0, 0x0080, 1.0), triangle(0x01, 0x02, 0x03),
                       triangle(0x01, 0x03, 0x04), east_range(), north_range(), five_byte(0x1E)});

  // A timing gate over the threshold, with its SEE points.
  Bytes gate = object({area(AN(1), AE(-2)), center_point(E(-2.0), N(1.0)), heading_delta(0x2000, 0.125, 0.25),
                       heading(0xA000), see_deltas(0.25, 0, -0.25, 0), see_skip(), move_to(1), east_range(),
                       north_range()});

  // Hangars and the tower, with the tower's SEE text.
  Bytes hangar = object({area(AN(0), AE(1)), building(0x36), wall(0x02), wall(0x05), marker(0x17)});
  Bytes tower = object({area(AN(-1), AE(0)), building(0x36), wall(0x01), see_text("DALTON FIELD TOWER"),
                        five_byte(0x12), end_code()});

  return static_file(
      center(kFieldEast, kFieldNorth),
      {section(kNavaid, {beacons, vor_station, localizer}), section(kPolygon, {apron, grass}),
       section(kRiver, {creek}), section(kRoad, {access_road}), section(kRunway, {runways}),
       section(kMountain, {hill}), section(kGate, {gate}), section(kBuilding, {hangar, tower})});
}

Bytes airport_dynamic() {
  Bytes circuit = join({initial_location(E(0.5), N(-0.5), 0x5A00), aspect_change(),
                        next_location(E(-0.5), N(0.5), 0x5A00), takeoff_landing(),
                        next_location(E(-1.5), N(2.0), 0x1000), next_location(E(2.0), N(2.5), 0x9000),
                        next_location(E(1.5), N(-0.5), 0xDA00), takeoff_landing(), end_of_pattern()});
  Bytes taxi = join({initial_location(E(0.25), N(0.0), 0x0000), next_location(E(0.25), N(-0.5), 0x8000),
                     next_location(E(0.0), N(-0.75), 0xC000), end_of_pattern()});
  Bytes balloon = join({initial_location(E(3.0), N(3.0), 0x4000), aspect_change(),
                        next_location(E(3.5), N(2.0), 0x7000), end_of_pattern()});
  return dynamic_file({{0x0010, "CESSNA 172 CIRCUIT", circuit},
                       {0x0023, "FUEL TRUCK", taxi},
                       {0x0042, "HOT AIR BALLOON", balloon}});
}

}  // namespace sample
