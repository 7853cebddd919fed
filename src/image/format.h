// Facts of the scenery format that every layer reads: the kind words, and the
// nine static object types with their codes, /X letters and names. Each fact
// is written here once; the walker, the command line, the rotation and the
// map read it from this table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scnturn {

// The kind word at file offset 2: a file shorter than kKindWordEnd holds none.
inline constexpr uint16_t kKindWordOffset = 2;
inline constexpr size_t kKindWordEnd = 4;
inline constexpr uint16_t kStaticKind = 3;
inline constexpr uint16_t kDynamicKind = 2;

// A static file's header: 34 bytes, the boundary center's East at 26 and
// North at 30 (32-bit coordinates). A dynamic file's header: 12 bytes.
inline constexpr size_t kStaticHeaderLength = 34;
inline constexpr uint16_t kBoundaryEastOffset = 26, kBoundaryNorthOffset = 30;
inline constexpr size_t kDynamicHeaderLength = 12;

// Positions are kept in internal units, 65,536 to the FS unit; an FS unit is
// 256 metres.
inline constexpr double kInternalPerFs = 65536.0;
inline constexpr double kMetresPerFs = 256.0;

// Object type codes of a static file; each is also the header offset of the
// word that locates its section. Sections are walked in this order.
inline constexpr uint16_t kNavaid = 8, kPolygon = 10, kRiver = 12, kRoad = 14, kLine = 16, kRunway = 18,
                          kMountain = 20, kGate = 22, kBuilding = 24;
inline constexpr uint16_t kFirstObjectType = kNavaid;
inline constexpr uint16_t kLastObjectType = kBuilding;

// How the map draws a type's objects.
enum class MapShape : uint8_t { kLine, kMarker, kBars };

struct ObjectType {
  uint16_t code;          // section code, 8 to 24
  char letter;            // its /X letter, upper case (either case is read)
  const char* name;       // as the listing names it
  const char* map_class;  // the map's class for its drawings and legend item
  const char* map_colour;
  MapShape map_shape;
};

inline constexpr ObjectType kObjectTypes[] = {
    {kNavaid, 'N', "NAVAID", "navaid", "#1f77b4", MapShape::kMarker},
    {kPolygon, 'P', "POLYGON", "polygon", "#2ca02c", MapShape::kLine},
    {kRiver, 'V', "RIVER", "river", "#17becf", MapShape::kLine},
    {kRoad, 'D', "ROAD", "road", "#7f7f7f", MapShape::kLine},
    {kLine, 'L', "LINE", "line", "#9467bd", MapShape::kLine},
    {kRunway, 'R', "RUNWAY", "runway", "#444444", MapShape::kBars},
    {kMountain, 'M', "MOUNTAIN", "mountain", "#8c564b", MapShape::kLine},
    {kGate, 'G', "GATE", "gate", "#e377c2", MapShape::kMarker},
    {kBuilding, 'B', "BUILDING", "building", "#d62728", MapShape::kMarker},
};

// The type of a section code, or null for any other number.
constexpr const ObjectType* object_type(uint16_t code) {
  if (code < kFirstObjectType || code > kLastObjectType || code % 2 != 0) return nullptr;
  return &kObjectTypes[(code - kFirstObjectType) / 2];
}

// The type whose /X letter this is, in either case, or null.
constexpr const ObjectType* object_type_of_letter(char letter) {
  char upper = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
  for (const ObjectType& t : kObjectTypes)
    if (t.letter == upper) return &t;
  return nullptr;
}

static_assert(object_type(kGate)->letter == 'G' && object_type(kBuilding)->code == kBuilding,
              "the table is in code order, two apart");

}  // namespace scnturn
