/*
 * Turns descriptions of scenery records into bytes and assembles them into whole static or dynamic
 * files. Positions and headings first become little-endian words, a zero-filled Record receives
 * them at fixed offsets, and object() and section() wrap the records in a length word and an end
 * code. static_file() and dynamic_file() then lay the pieces out and fill in the header or table
 * words that point at them. Those pointers are 16 bits wide, so a file has to stay below 65536
 * bytes for them to hold.
 */
#include "builder/scenery_builder.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace build {

// Naming the vector type selects the other overload, which does the work.
Bytes join(std::initializer_list<Bytes> parts) { return join(std::vector<Bytes>(parts)); }

Bytes join(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes word(unsigned value) { return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}; }

Bytes long32(uint32_t value) { return join({word(value & 0xFFFF), word(value >> 16)}); }

// Works in units of 1/65536 FS unit, less 0x40000000, which is 16384 x 65536. So 16384.0 is stored
// as 0, 16384.5 as 0x00008000 and 16383.5 as 0xFFFF8000: positions below 16384 wrap to the two's
// complement form.
uint32_t stored_long(double fs_units) {
  auto internal = static_cast<int64_t>(std::llround(fs_units * 65536.0));
  return static_cast<uint32_t>(internal - 0x40000000);
}

// Gives the upper 16 bits of stored_long() for a whole position: 16387 becomes 3 and 16381 becomes
// 0xFFFD.
uint16_t stored_high(int fs_units) { return static_cast<uint16_t>(fs_units - 0x4000); }

// Goes through a signed word so that negative offsets keep their two's complement form: 0.5 gives
// 128 and -1.5 gives -384, stored as 0xFE80. Offsets must lie from -128 to just under 128 FS units
// to fit.
uint16_t delta_steps(double fs_units) {
  return static_cast<uint16_t>(static_cast<int16_t>(std::lround(fs_units * 256.0)));
}

static Bytes zeros(size_t n) { return Bytes(n, 0); }

// A record of `length` bytes: the code, zeros, and fields put in place.
namespace {
// Each call to at() or byte() returns the record itself, so a builder can chain its fields and
// copy `bytes` out at the end. The length must be at least 1, for the code.
struct Record {
  Bytes bytes;
  Record(uint8_t code, size_t length) : bytes(length, 0) { bytes[0] = code; }
  Record& at(size_t offset, const Bytes& field) {
    // The checked access throws std::out_of_range when a field runs past the record's length, so a
    // wrong offset or length shows up in the builder and not in the finished file.
    for (size_t i = 0; i < field.size(); ++i) bytes.at(offset + i) = field[i];
    return *this;
  }
  Record& byte(size_t offset, uint8_t value) { return at(offset, Bytes{value}); }
};
}  // namespace

Bytes raw(std::initializer_list<unsigned> bytes) {
  Bytes out;
  for (unsigned b : bytes) out.push_back(static_cast<uint8_t>(b));
  return out;
}

// The length follows from the code alone, and a code outside the table throws. The payload counts
// up from 0xA1, so marker(0x22) is 22 A1 A2.
Bytes marker(uint8_t code) {
  size_t length;
  switch (code) {
    case 0x00:
    case 0x01:
    case 0x02:
      length = 7;
      break;
    case 0x03:
    case 0x35:
    case 0x4C:
    case 0x52:
      length = 2;
      break;
    case 0x17:
    case 0x19:
    case 0x29:
    case 0x2F:
    case 0x43:
    case 0x51:
      length = 1;
      break;
    case 0x22:
      length = 3;
      break;
    case 0x6F:
      length = 11;
      break;
    case 0x9E:
      length = 6;
      break;
    default:
      throw std::invalid_argument("not a marker code");
  }
  Record r(code, length);
  // Marker payloads are opaque to the tool; give them recognisable bytes.
  for (size_t i = 1; i < length; ++i) r.byte(i, static_cast<uint8_t>(0xA0 + i));
  return r.bytes;
}

// `three` must hold at least three characters; the terminator is not stored.
Bytes marker4(uint8_t code, const char* three) {
  return Record(code, 4).byte(1, three[0]).byte(2, three[1]).byte(3, three[2]).bytes;
}

Bytes ndb(double east, double north) {
  return Record(0x05, 11)
      .at(1, word(0x0350))
      .at(3, long32(stored_long(east)))
      .at(7, long32(stored_long(north)))
      .bytes;
}

Bytes vor(double east, double north) {
  return Record(0x1D, 11)
      .at(1, word(0x1130))
      .at(3, long32(stored_long(east)))
      .at(7, long32(stored_long(north)))
      .bytes;
}

// The heading word here has 1080 steps to the turn, so a quarter turn is 270, unlike the
// 65536-step words of the other records.
Bytes ils(double east, double north, uint16_t heading_word) {
  return Record(0x4F, 15)
      .at(1, word(0x1090))
      .at(3, long32(stored_long(east)))
      .at(7, long32(stored_long(north)))
      .at(11, word(heading_word))
      .at(13, word(0x0302))
      .bytes;
}

// The altitude word sits between the two coordinates, which puts north at +9 and not directly
// behind east. `code` changes only the first byte.
Bytes runway(double east, double north, uint8_t designation, uint16_t heading_word, uint8_t code) {
  return Record(code, 35)
      .at(1, long32(stored_long(east)))
      .at(5, word(0x0010))  // altitude
      .at(9, long32(stored_long(north)))
      .at(17, word(6000))  // length
      .byte(21, designation)
      .at(23, word(150))  // width
      .at(29, word(heading_word))
      .bytes;
}

Bytes center_point(double east, double north) {
  return Record(0x24, 14).at(2, long32(stored_long(east))).at(10, long32(stored_long(north))).bytes;
}

// Takes and stores north before east, the reverse of the other position records.
Bytes area(int north, int east) {
  return Record(0x3E, 9)
      .at(1, word(0x0102))
      .at(3, word(stored_high(north)))
      .at(5, word(stored_high(east)))
      .at(7, word(0x0304))
      .bytes;
}

Bytes heading(uint16_t heading_word) { return Record(0x16, 9).at(5, word(heading_word)).bytes; }

Bytes heading_delta(uint16_t heading_word, double east, double north) {
  return Record(0x15, 16)
      .at(5, word(heading_word))
      .at(7, word(delta_steps(east)))
      .at(11, word(delta_steps(north)))
      .bytes;
}

Bytes delta(double east, double north, uint8_t code) {
  return delta_words(delta_steps(east), delta_steps(north), code);
}

// Takes the words as they are, for values that should not pass through the rounding in
// delta_steps().
Bytes delta_words(uint16_t east_word, uint16_t north_word, uint8_t code) {
  return Record(code, 5).at(1, word(east_word)).at(3, word(north_word)).bytes;
}

// The byte at +6 is the high half of the first point's north word, so overwriting it changes that
// word as well.
Bytes see_deltas(double east1, double north1, double east2, double north2) {
  return Record(0x2A, 14)
      .at(1, word(delta_steps(east1)))
      .at(5, word(delta_steps(north1)))
      .at(7, word(delta_steps(east2)))
      .at(11, word(delta_steps(north2)))
      .bytes;
}

Bytes mountain_point(uint8_t number, double east, uint16_t altitude, double north) {
  return Record(0x31, 8)
      .byte(1, number)
      .at(2, word(delta_steps(east)))
      .at(4, word(altitude))
      .at(6, word(delta_steps(north)))
      .bytes;
}

// The three signed components keep their two's complement bits. Left at zero, they stand for a
// normal still to be computed.
Bytes triangle(uint8_t k1, uint8_t k2, uint8_t k3, int16_t ne, int16_t na, int16_t nn) {
  return Record(0x5A, 10)
      .at(1, word(static_cast<uint16_t>(ne)))
      .at(3, word(static_cast<uint16_t>(na)))
      .at(5, word(static_cast<uint16_t>(nn)))
      .byte(7, k1)
      .byte(8, k2)
      .byte(9, k3)
      .bytes;
}

// The words at +2 and +4, the lowest and highest delta, stay zero here; a caller that knows them
// writes them with set_word().
Bytes east_range() { return Record(0x9C, 6).byte(1, 0x01).bytes; }
Bytes north_range() { return Record(0xA0, 6).byte(1, 0x01).bytes; }

Bytes branch(unsigned value, uint8_t code) { return Record(code, 3).at(1, word(value)).bytes; }
Bytes jump(unsigned value, uint8_t code) { return Record(code, 3).at(1, word(value)).bytes; }

// The length word counts the code and itself, so a body of 4 bytes gives 7.
Bytes variable(const Bytes& body, uint8_t code) {
  return join({Bytes{code}, word(static_cast<unsigned>(3 + body.size())), body});
}

Bytes line_colour(uint8_t colour) { return {0x12, colour}; }

Bytes five_byte(uint8_t kind, uint8_t third) { return Record(0x25, 5).byte(1, kind).byte(3, third).bytes; }

// For kinds other than 0x36 the record is the bare code and the kind is not written.
Bytes building(uint8_t kind) {
  if (kind != 0x36) return {0x28};
  return Record(0x28, 8).byte(1, kind).at(2, word(0x0040)).at(4, word(0x0030)).at(6, word(0x0020)).bytes;
}

// The format's table of wall lengths, stated here on its own so that fixtures do
// not take the walker's word for it.
static size_t wall_length(uint8_t kind) {
  switch (kind) {
    case 0x01:
      return 19;
    case 0x02:
    case 0x06:
      return 25;
    case 0x03:
    case 0x04:
      return 29;
    case 0x05:
      return 42;
    case 0x07:
      return 21;
    case 0x0D:
      return 17;
    case 0x29:
    case 0x2E:
      return 6;
    case 0x33:
    case 0x34:
      return 11;
    case 0x42:
    case 0x43:
      return 8;
    case 0x4C:
      return 15;
    default:
      return 20;
  }
}

// Each byte behind the kind holds its own offset, so a shifted or overwritten byte is easy to
// spot.
Bytes wall(uint8_t kind) {
  Record r(0x53, wall_length(kind));
  r.byte(1, kind);
  for (size_t i = 2; i < r.bytes.size(); ++i) r.byte(i, static_cast<uint8_t>(i));
  return r.bytes;
}

// Text starts at +10, so the longest one ends at +41 and leaves the last byte of the 43 zero.
Bytes see_text(const std::string& text) {
  if (text.size() > 32) throw std::invalid_argument("SEE text longer than 32 characters");
  Record r(0x58, 43);
  r.at(1, word(0x0101));
  r.at(10, Bytes(text.begin(), text.end()));
  return r.bytes;
}

Bytes see_skip() { return Record(0x1F, 3).at(1, word(0x0010)).bytes; }
Bytes move_to(uint8_t point, uint8_t code) { return {code, point}; }

Bytes conditional(uint8_t code) {
  if (code != 0x20 && code != 0x23) throw std::invalid_argument("not a conditional branch");
  return Record(code, code == 0x20 ? 9 : 7).at(1, word(0x0101)).bytes;
}

Bytes end_code() { return {0x79}; }

Bytes object(std::initializer_list<Bytes> records, uint8_t lead) {
  return object(std::vector<Bytes>(records), lead);
}

// The lead's word covers its own 3 bytes plus all the records: 20 bytes of records give 23. The
// total has to fit in 16 bits.
Bytes object(const std::vector<Bytes>& records, uint8_t lead) {
  Bytes body = join(records);
  return join({Bytes{lead}, word(static_cast<unsigned>(3 + body.size())), body});
}

Section section(uint16_t type, const std::vector<Bytes>& objects) {
  return {type, join({join(objects), end_code()})};
}

bool write_file(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing comes first in the expression so that it happens after a short write too. Its result
  // counts because buffered bytes may only reach the disk then.
  return std::fclose(f) == 0 && ok;
}

void set_word(Bytes& file, size_t offset, unsigned value) {
  file.at(offset) = static_cast<uint8_t>(value);
  file.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

// A section's type code doubles as the header offset of its pointer, so types must be even codes
// below 32 that do not collide with the other header words. The boundary center fills bytes 26 to
// 33.
Bytes static_file(Center boundary, const std::vector<Section>& sections) {
  Bytes file = zeros(34);
  set_word(file, 2, 3);
  Bytes c = join({long32(stored_long(boundary.east)), long32(stored_long(boundary.north))});
  std::copy(c.begin(), c.end(), file.begin() + 26);
  bool given[32] = {};
  for (const Section& s : sections) {
    // Taken before the section is appended, so the pointer is its start: 34 for the first one. If
    // a type comes twice, the header points at the later section.
    set_word(file, s.type, static_cast<unsigned>(file.size()));
    given[s.type] = true;
    file.insert(file.end(), s.bytes.begin(), s.bytes.end());
  }
  size_t empty = file.size();
  bool empty_used = false;
  for (uint16_t t = kNavaid; t <= kBuilding; t += 2) {
    if (given[t]) continue;
    // Points at the byte behind the last section, where a single end code is added once some type
    // has needed it.
    set_word(file, t, static_cast<unsigned>(empty));
    empty_used = true;
  }
  if (empty_used) file.push_back(0x79);
  return file;
}

// Both location records share this layout; the 21-byte one merely ends in an extra zero.
static Bytes location(uint8_t code, size_t length, double east, double north, uint16_t heading_word) {
  return Record(code, length)
      .at(1, long32(stored_long(east)))
      .at(5, long32(0x00001000))  // altitude
      .at(9, long32(stored_long(north)))
      .at(13, long32(0x00000100))
      .at(17, word(heading_word))
      .byte(19, 0x10)
      .bytes;
}

Bytes initial_location(double east, double north, uint16_t heading_word) {
  return location(0x00, 20, east, north, heading_word);
}
Bytes next_location(double east, double north, uint16_t heading_word) {
  return location(0xFF, 21, east, north, heading_word);
}
Bytes aspect_change() { return Record(0x02, 5).at(1, word(0x0201)).at(3, word(0x0403)).bytes; }
Bytes takeoff_landing() { return {0x06, 0x01}; }
Bytes end_of_pattern() { return {0x04}; }

// Each table entry holds a number counted from 1, the model, the start and length of the path, and
// the name at +18. With two objects the table ends at 12 + 96 = 108, which is both the bound word
// and the start of the first path.
Bytes dynamic_file(const std::vector<MovingObject>& objects) {
  const size_t table = 12;
  Bytes file = zeros(table + 48 * objects.size());
  set_word(file, 2, 2);
  set_word(file, kTableOffsetField, table);
  set_word(file, kTableCountField, static_cast<unsigned>(objects.size()));
  set_word(file, kTableBoundField, static_cast<unsigned>(file.size()));
  for (size_t i = 0; i < objects.size(); ++i) {
    const MovingObject& m = objects[i];
    // 18 + 30 = 48, so a longer name would run into the next entry. A name of exactly 30 has no
    // zero behind it.
    if (m.name.size() > 30) throw std::invalid_argument("object name longer than 30 characters");
    size_t entry = table + 48 * i;
    set_word(file, entry, static_cast<unsigned>(i + 1));
    set_word(file, entry + 2, m.model);
    // The current file size is this path's start, so it has to be read before the path is
    // appended.
    set_word(file, entry + 4, static_cast<unsigned>(file.size()));
    set_word(file, entry + 6, static_cast<unsigned>(m.path.size()));
    std::copy(m.name.begin(), m.name.end(), file.begin() + static_cast<long>(entry + 18));
    file.insert(file.end(), m.path.begin(), m.path.end());
  }
  return file;
}

}  // namespace build
