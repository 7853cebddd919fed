// Builds scenery files from a description that reads like the format:
//
//   static_file(center(16384.0, 16384.0), {
//       section(kNavaid, {object({area(16384, 16384), ndb(16384.5, 16384.0)})}),
//   });
//
// Records take positions in FS units and headings as words; every other byte
// of a record is zero unless the record's function names it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "image/format.h"

namespace build {

using Bytes = std::vector<uint8_t>;

Bytes join(std::initializer_list<Bytes> parts);
Bytes join(const std::vector<Bytes>& parts);
Bytes word(unsigned value);    // 2 bytes, little-endian, low 16 bits
Bytes long32(uint32_t value);  // 4 bytes, little-endian

// Stored forms of positions given in FS units.
uint32_t stored_long(double fs_units);  // 32-bit coordinate, rounded to the internal unit
uint16_t stored_high(int fs_units);     // coarse coordinate
uint16_t delta_steps(double fs_units);  // delta word: fs_units x 256 steps, rounded

// Object type codes, as the format defines them.
using scnturn::kBuilding, scnturn::kGate, scnturn::kLine, scnturn::kMountain, scnturn::kNavaid,
    scnturn::kPolygon, scnturn::kRiver, scnturn::kRoad, scnturn::kRunway;

// ---- Static records -------------------------------------------------------
Bytes raw(std::initializer_list<unsigned> bytes);  // any bytes, e.g. an unknown code
Bytes marker(uint8_t code);  // 0x00-0x02 (7), 0x03/35/4C/52 (2), 0x17/19/29/2F/43 (1), 0x6F (11), 0x51 (1),
                             // 0x22 (3), 0x9E (6)
Bytes marker4(uint8_t code, const char* three);               // 0x44, 0x48, 0x4E: code and three characters
Bytes ndb(double east, double north);                         // 0x05
Bytes vor(double east, double north);                         // 0x1D
Bytes ils(double east, double north, uint16_t heading_word);  // 0x4F, 1080 to the turn
Bytes runway(double east, double north, uint8_t designation, uint16_t heading_word, uint8_t code = 0x50);
Bytes center_point(double east, double north);                          // 0x24
Bytes area(int north, int east);                                        // 0x3E, whole FS units
Bytes heading(uint16_t heading_word);                                   // 0x16
Bytes heading_delta(uint16_t heading_word, double east, double north);  // 0x15
Bytes delta(double east, double north, uint8_t code = 0x40);            // 0x40, 0x41, 0xC0
Bytes delta_words(uint16_t east_word, uint16_t north_word, uint8_t code = 0x40);
Bytes see_deltas(double east1, double north1, double east2, double north2);          // 0x2A
Bytes mountain_point(uint8_t number, double east, uint16_t altitude, double north);  // 0x31
Bytes triangle(uint8_t k1, uint8_t k2, uint8_t k3, int16_t ne = 0, int16_t na = 0,
               int16_t nn = 0);                          // 0x5A
Bytes east_range();                                      // 0x9C, words to be rewritten
Bytes north_range();                                     // 0xA0
Bytes branch(unsigned word, uint8_t code = 0x0B);        // 0x0B/0x8B, 3 bytes
Bytes jump(unsigned word, uint8_t code = 0x0E);          // 0x0E/0x8E, 3 bytes
Bytes variable(const Bytes& body, uint8_t code = 0x21);  // 0x21/0x4D, length word = 3 + body
Bytes line_colour(uint8_t colour);                       // 0x12
Bytes five_byte(uint8_t kind, uint8_t third = 0);        // 0x25
Bytes building(uint8_t kind);                            // 0x28: 8 bytes for 0x36, else 1
Bytes wall(uint8_t kind);                                // 0x53, length by kind
Bytes see_text(const std::string& text);                 // 0x58, up to 32 characters
Bytes see_skip();                                        // 0x1F
Bytes move_to(uint8_t point, uint8_t code = 0x32);       // 0x32, 0x33
Bytes conditional(uint8_t code);                         // 0x20 (9), 0x23 (7)
Bytes end_code();                                        // 0x79

// An object: a leading 3-byte branch record (code `lead`) whose word is the
// object's size, then the records. Beware sizes 5 and 12 with 0x0B: the walker
// steps over such an object whole.
Bytes object(std::initializer_list<Bytes> records, uint8_t lead = 0x0B);
Bytes object(const std::vector<Bytes>& records, uint8_t lead = 0x0B);

struct Section {
  uint16_t type;
  Bytes bytes;  // objects and the end code
};
Section section(uint16_t type, const std::vector<Bytes>& objects);

struct Center {
  double east, north;  // FS units
};
inline Center center(double east, double north) { return {east, north}; }

// Header of 34 bytes, then the sections in the order given; a type without a
// section points at a shared empty one.
Bytes static_file(Center boundary, const std::vector<Section>& sections);

// ---- Dynamic files ----------------------------------------------------------
Bytes initial_location(double east, double north, uint16_t heading_word);  // 0x00, 20 bytes
Bytes next_location(double east, double north, uint16_t heading_word);     // 0xFF, 21 bytes
Bytes aspect_change();                                                     // 0x02, 5 bytes
Bytes takeoff_landing();                                                   // 0x06, 2 bytes
Bytes end_of_pattern();                                                    // 0x04, 1 byte

struct MovingObject {
  uint16_t model;
  std::string name;  // up to 30 characters
  Bytes path;
};

// Header of 12 bytes, the 48-byte object table, then the paths.
Bytes dynamic_file(const std::vector<MovingObject>& objects);

// Header word offsets, for fixtures that damage a file on purpose.
inline constexpr size_t kTableOffsetField = 6, kTableCountField = 8, kTableBoundField = 10;
void set_word(Bytes& file, size_t offset, unsigned value);

// Writes bytes to a file; false when that fails.
bool write_file(const std::string& path, const Bytes& bytes);

}  // namespace build
