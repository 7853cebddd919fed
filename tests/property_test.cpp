// Properties over many generated well-formed static files: lengths, untouched
// bytes, turning there and back, record counts, and /T touching only the
// listing.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "builder/scenery_builder.h"
#include "run/program.h"
#include "support/core_run.h"

namespace {

using namespace build;
using testing_support::CoreRun;

constexpr double kCenterFs = 16384.0;

enum class Kind { kLong, kCoarse, kDelta, kHeading, kIlsHeading, kRecomputed };
struct Field {
  size_t offset;
  size_t width;
  Kind kind;
};

struct Generated {
  Bytes file;
  std::vector<Field> fields;          // every byte a record operation may rewrite
  std::map<uint8_t, uint32_t> codes;  // records the walker will count
};

// A random file of the kinds of records that carry positions, headings and
// normals, with markers between them; positions within 100 FS units of the
// center so that no delta word overflows when turned.
Generated generate(uint32_t seed) {
  std::mt19937 rng(seed);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  auto pos = [&] { return kCenterFs + std::round(uniform(-100, 100) * 256) / 256; };
  auto step = [&] { return std::round(uniform(-20, 20) * 256) / 256; };
  auto word = [&] { return static_cast<uint16_t>(rng()); };

  Generated g;
  std::vector<Section> sections;
  size_t at = 34;
  for (uint16_t type = kNavaid; type <= kBuilding; type += 2) {
    if (rng() % 4 == 0) continue;  // some types have no section
    std::vector<Bytes> objects;
    int object_count = 1 + static_cast<int>(rng() % 3);
    for (int o = 0; o < object_count; ++o) {
      std::vector<Bytes> records;
      size_t r = at + 3;
      auto add = [&](Bytes rec, const std::vector<Field>& fields) {
        for (Field f : fields) g.fields.push_back({r + f.offset, f.width, f.kind});
        ++g.codes[rec[0]];
        r += rec.size();
        records.push_back(std::move(rec));
      };
      add(area(static_cast<int>(kCenterFs) + static_cast<int>(rng() % 200) - 100,
               static_cast<int>(kCenterFs) + static_cast<int>(rng() % 200) - 100),
          {{3, 2, Kind::kCoarse}, {5, 2, Kind::kCoarse}});
      add(center_point(pos(), pos()), {{2, 4, Kind::kLong}, {10, 4, Kind::kLong}});
      int count = 2 + static_cast<int>(rng() % 12);
      for (int i = 0; i < count; ++i) {
        switch (rng() % 12) {
          case 0:
            add(ndb(pos(), pos()), {{3, 4, Kind::kLong}, {7, 4, Kind::kLong}});
            break;
          case 1:
            add(vor(pos(), pos()), {{3, 4, Kind::kLong}, {7, 4, Kind::kLong}});
            break;
          case 2:
            add(ils(pos(), pos(), static_cast<uint16_t>(rng() % 1080)),
                {{3, 4, Kind::kLong}, {7, 4, Kind::kLong}, {11, 2, Kind::kIlsHeading}});
            break;
          case 3:
            add(runway(pos(), pos(), 0, word(), rng() % 2 ? 0x50 : 0xD0), {{1, 4, Kind::kLong},
                                                                           {9, 4, Kind::kLong},
                                                                           {21, 1, Kind::kRecomputed},
                                                                           {29, 2, Kind::kHeading}});
            break;
          case 4:
            add(delta(step(), step(), rng() % 2 ? 0x40 : 0xC0), {{1, 2, Kind::kDelta}, {3, 2, Kind::kDelta}});
            break;
          case 5:
            add(see_deltas(step(), step(), step(), step()),
                {{1, 2, Kind::kDelta}, {5, 2, Kind::kDelta}, {7, 2, Kind::kDelta}, {11, 2, Kind::kDelta}});
            break;
          case 6:
            add(heading_delta(word(), step(), step()),
                {{5, 2, Kind::kHeading}, {7, 2, Kind::kDelta}, {11, 2, Kind::kDelta}});
            break;
          case 7:
            add(heading(word()), {{5, 2, Kind::kHeading}});
            break;
          case 8:
            add(mountain_point(static_cast<uint8_t>(rng()), step(), static_cast<uint16_t>(rng() % 2048),
                               step()),
                {{2, 2, Kind::kDelta}, {6, 2, Kind::kDelta}});
            break;
          case 9:
            add(triangle(static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                         static_cast<uint8_t>(rng())),
                {{1, 6, Kind::kRecomputed}});
            break;
          case 10:
            add(rng() % 2 ? east_range() : north_range(), {{2, 4, Kind::kRecomputed}});
            break;
          default:
            add(rng() % 2 ? marker(0x6F) : wall(static_cast<uint8_t>(rng() % 8)), {});
            break;
        }
      }
      Bytes obj = object(records);
      if (obj.size() == 5 || obj.size() == 12) {  // would be stepped over whole
        obj = object(records, 0x0E);
      }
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

struct Rotated {
  Bytes bytes;
  std::string listing;
  scnturn::RecordStats stats;
};

Rotated rotate(const Bytes& file, const std::string& angle, bool trace, bool plain = false) {
  CoreRun run;
  run.ctx().plain_listing = plain;
  std::vector<std::string> args{"G.SC1", angle};
  if (trace) args.push_back("/T");
  EXPECT_EQ(run.prepare(args), scnturn::kContinue);
  EXPECT_EQ(run.rotate(file), scnturn::kContinue);
  return {run.bytes(), run.take_text(), run.ctx().stats};
}

long value(const Bytes& b, const Field& f) {
  uint32_t v = 0;
  for (size_t i = 0; i < f.width; ++i) v |= static_cast<uint32_t>(b[f.offset + i]) << (8 * i);
  if (f.kind == Kind::kDelta) return static_cast<int16_t>(v);
  if (f.kind == Kind::kLong) return static_cast<int32_t>(v);
  return v;
}

// How far apart two readings of a field may be after a turn there and back.
long tolerance(Kind kind) {
  switch (kind) {
    case Kind::kLong:
      return 2;  // internal units
    case Kind::kCoarse:
      return 1;  // FS units
    case Kind::kDelta:
      return 2;  // steps of 256 internal units
    case Kind::kHeading:
      return 1;  // units of 1/65536 turn
    case Kind::kIlsHeading:
      return 2;
    default:
      return -1;
  }
}

long wrapped_difference(Kind kind, long a, long b) {
  long d = std::labs(a - b);
  if (kind == Kind::kHeading) d = std::min(d, 65536 - d);
  if (kind == Kind::kIlsHeading) d = std::min(d, 1080 - d);
  return d;
}

const char* const kAngles[] = {"0", "90", "-45.2", "33.3", "179.99", "-359", "1.5", "271"};

TEST(Properties, OverGeneratedFiles) {
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Generated g = generate(seed);
    std::string angle = kAngles[seed % 8];
    std::string back = angle[0] == '-' ? angle.substr(1) : "-" + angle;

    Rotated traced = rotate(g.file, angle, true);
    Rotated quiet = rotate(g.file, angle, false);
    EXPECT_TRUE(testing_support::mask_address(traced.listing) ==
                testing_support::mask_address(rotate(g.file, angle, true, true).listing))
        << "the fast listing differs from printf's";
    ASSERT_EQ(traced.bytes.size(), g.file.size());
    EXPECT_EQ(traced.bytes, quiet.bytes) << "the listing changed the output";
    EXPECT_TRUE(quiet.listing == "ASD Static Scenery File\n");

    std::vector<bool> rewritable(g.file.size());
    for (const Field& f : g.fields)
      for (size_t i = 0; i < f.width; ++i) rewritable[f.offset + i] = true;
    for (size_t i = 0; i < g.file.size(); ++i) {
      if (!rewritable[i]) {
        ASSERT_EQ(traced.bytes[i], g.file[i]) << "byte " << i << " changed";
      }
    }
    if (angle != "0") {
      EXPECT_NE(traced.bytes, g.file);
    }

    std::map<uint8_t, uint32_t> counted;
    for (int c = 0; c < 256; ++c)
      if (traced.stats.counts[c] != 0) counted[static_cast<uint8_t>(c)] = traced.stats.counts[c];
    EXPECT_EQ(counted, g.codes);
    EXPECT_EQ(traced.stats.unexpected, 0u);

    Bytes returned = rotate(traced.bytes, back, false).bytes;
    for (const Field& f : g.fields) {
      long allowed = tolerance(f.kind);
      if (allowed < 0) continue;
      EXPECT_LE(wrapped_difference(f.kind, value(returned, f), value(g.file, f)), allowed)
          << "field at " << f.offset << " turned by " << angle << " and " << back;
    }
  }
}

}  // namespace
