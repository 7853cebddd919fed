/*
 * Generates a pseudo-random static file together with an account of what went into it: where each
 * rewritable field lies and how often each record code occurs. Sections, objects and records are
 * made in file order while two running offsets, one for objects and one for records, shadow the
 * layout that object(), section() and static_file() produce afterwards. A new kind of record
 * therefore needs its field offsets listed beside its builder call, in step with that builder.
 */
#include "builder/random_scene.h"

#include <cmath>
#include <random>

namespace build {

namespace {
constexpr double kCenterFs = kRandomSceneCenterFs;
}  // namespace

RandomScene random_scene(uint32_t seed) {
  std::mt19937 rng(seed);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  // Rounding to 1/256 FS unit, the step of a delta word, also gives values the 32-bit coordinate
  // holds exactly, since each step is 256 of its 65536 parts.
  auto pos = [&] { return kCenterFs + std::round(uniform(-100, 100) * 256) / 256; };
  // At most 20 x 256 = 5120 steps either way, well inside a signed 16-bit word.
  auto step = [&] { return std::round(uniform(-20, 20) * 256) / 256; };
  auto word = [&] { return static_cast<uint16_t>(rng()); };

  RandomScene g;
  std::vector<Section> sections;
  // File offset of the next object; 34 is the header that static_file() puts before the first
  // section.
  size_t at = 34;
  for (uint16_t type = kNavaid; type <= kBuilding; type += 2) {
    // The offset stays put for a skipped type, because static_file() places the shared empty
    // section behind all the given ones.
    if (rng() % 4 == 0) continue;  // some types have no section
    std::vector<Bytes> objects;
    int object_count = 1 + static_cast<int>(rng() % 3);
    for (int o = 0; o < object_count; ++o) {
      std::vector<Bytes> records;
      // Records start behind the 3-byte lead that object() adds.
      size_t r = at + 3;
      auto add = [&](Bytes rec, const std::vector<ChangedField>& fields) {
        // Offsets in `fields` count from the record's start, so r must still point there when they
        // are added. In the first object of the file the area record starts at 34 + 3 = 37 and its
        // coarse words land at 40 and 42.
        for (ChangedField f : fields) g.fields.push_back({r + f.offset, f.width, f.kind});
        ++g.codes[rec[0]];
        r += rec.size();
        records.push_back(std::move(rec));
      };
      add(area(static_cast<int>(kCenterFs) + static_cast<int>(rng() % 200) - 100,
               static_cast<int>(kCenterFs) + static_cast<int>(rng() % 200) - 100),
          {{3, 2, FieldKind::kCoarse}, {5, 2, FieldKind::kCoarse}});
      add(center_point(pos(), pos()), {{2, 4, FieldKind::kLong}, {10, 4, FieldKind::kLong}});
      int count = 2 + static_cast<int>(rng() % 12);
      for (int i = 0; i < count; ++i) {
        switch (rng() % 12) {
          case 0:
            add(ndb(pos(), pos()), {{3, 4, FieldKind::kLong}, {7, 4, FieldKind::kLong}});
            break;
          case 1:
            add(vor(pos(), pos()), {{3, 4, FieldKind::kLong}, {7, 4, FieldKind::kLong}});
            break;
          case 2:
            add(ils(pos(), pos(), static_cast<uint16_t>(rng() % 1080)),
                {{3, 4, FieldKind::kLong}, {7, 4, FieldKind::kLong}, {11, 2, FieldKind::kIlsHeading}});
            break;
          case 3:
            add(runway(pos(), pos(), 0, word(), rng() % 2 ? 0x50 : 0xD0), {{1, 4, FieldKind::kLong},
                                                                           {9, 4, FieldKind::kLong},
                                                                           {21, 1, FieldKind::kRecomputed},
                                                                           {29, 2, FieldKind::kHeading}});
            break;
          case 4:
            add(delta(step(), step(), rng() % 2 ? 0x40 : 0xC0),
                {{1, 2, FieldKind::kDelta}, {3, 2, FieldKind::kDelta}});
            break;
          case 5:
            add(see_deltas(step(), step(), step(), step()), {{1, 2, FieldKind::kDelta},
                                                             {5, 2, FieldKind::kDelta},
                                                             {7, 2, FieldKind::kDelta},
                                                             {11, 2, FieldKind::kDelta}});
            break;
          case 6:
            add(heading_delta(word(), step(), step()),
                {{5, 2, FieldKind::kHeading}, {7, 2, FieldKind::kDelta}, {11, 2, FieldKind::kDelta}});
            break;
          case 7:
            add(heading(word()), {{5, 2, FieldKind::kHeading}});
            break;
          case 8:
            add(mountain_point(static_cast<uint8_t>(rng()), step(), static_cast<uint16_t>(rng() % 2048),
                               step()),
                {{2, 2, FieldKind::kDelta}, {6, 2, FieldKind::kDelta}});
            break;
          case 9:
            add(triangle(static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                         static_cast<uint8_t>(rng())),
                {{1, 6, FieldKind::kRecomputed}});
            break;
          case 10:
            add(rng() % 2 ? east_range() : north_range(), {{2, 4, FieldKind::kRecomputed}});
            break;
          default:
            // These list no fields, but they move later records by 11 bytes or by a wall length
            // that depends on the kind.
            add(rng() % 2 ? marker(0x6F) : wall(static_cast<uint8_t>(rng() % 8)), {});
            break;
        }
      }
      Bytes obj = object(records);
      if (obj.size() == 5 || obj.size() == 12) {  // would be stepped over whole
        obj = object(records, 0x0E);
      }
      // The lead is a record too, and is counted once its code is final. End codes are not
      // counted.
      ++g.codes[obj[0]];
      at += obj.size();
      objects.push_back(std::move(obj));
    }
    sections.push_back(section(type, objects));
    at += 1;  // end code
  }
  g.file = static_file(center(kCenterFs, kCenterFs), sections);
  return g;
}

}  // namespace build
