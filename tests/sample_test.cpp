// The sample scene in examples/: kept in step with its description, and
// rotated the way an author would check a tool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "airport_scene.h"
#include "support/program_runner.h"

namespace {

using build::Bytes;
using testing_support::ScratchDir;

// A file that cannot be opened reads as no bytes, so a missing example shows up as a failed
// comparison.
Bytes read_example(const std::string& name) {
  std::ifstream f(std::string(SCNTURN_EXAMPLES) + "/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST(Sample, FilesInExamplesAreThoseTheDescriptionBuilds) {
  EXPECT_EQ(read_example("AIRPORT.SC1"), sample::airport_static()) << "run build/make_sample examples";
  EXPECT_EQ(read_example("AIRPORT.DY1"), sample::airport_dynamic()) << "run build/make_sample examples";
}

// The fields of the sample's records, found by a walk of the test's own that
// knows only the codes the sample uses.
enum class Kind { kLong, kCoarse, kDelta, kHeading, kIls, kDesignation, kNormal, kRange };
// The name carries the record's offset after " at ", which makes failure messages precise; the
// zero-degree test cuts it off to count by kind.
struct Field {
  std::string name;
  Kind kind;
  size_t offset;
  size_t width;
};

// Words are stored low byte first: 85 01 reads as 0x0185, which is 389.
uint16_t word_at(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// Lists the fields that a rotation may rewrite. The walk shares no code with the program, so a
// wrong record length in one of them is not hidden by the same mistake in the other. A record
// added to the sample needs its length here, or the walk stops at it with a failure.
std::vector<Field> static_fields(const Bytes& f) {
  std::vector<Field> fields;
  auto add = [&](const std::string& name, Kind k, size_t at, size_t width) {
    fields.push_back({name, k, at, width});
  };
  // The header holds nine words at offsets 8 to 24, each giving the start of one list of objects.
  for (size_t type = 8; type <= 24; type += 2) {
    // A list ends at a 0x79 where the next object would start. The length word counts the object's
    // own three leading bytes, so it leads directly to the next object.
    for (size_t obj = word_at(f, type); f[obj] != 0x79; obj += word_at(f, obj + 1)) {
      size_t end = obj + word_at(f, obj + 1);
      for (size_t r = obj + 3; r < end;) {
        std::string at = " at " + std::to_string(r);
        switch (f[r]) {
          case 0x3E:
            add("area" + at, Kind::kCoarse, r + 3, 2);
            add("area" + at, Kind::kCoarse, r + 5, 2);
            r += 9;
            break;
          case 0x05:
          case 0x1D:
            add("beacon" + at, Kind::kLong, r + 3, 4);
            add("beacon" + at, Kind::kLong, r + 7, 4);
            r += 11;
            break;
          case 0x4F:
            add("ILS" + at, Kind::kLong, r + 3, 4);
            add("ILS" + at, Kind::kLong, r + 7, 4);
            add("ILS heading" + at, Kind::kIls, r + 11, 2);
            r += 15;
            break;
          case 0x24:
            add("reference" + at, Kind::kLong, r + 2, 4);
            add("reference" + at, Kind::kLong, r + 10, 4);
            r += 14;
            break;
          case 0x40:
          case 0x41:
          case 0xC0:
            add("delta" + at, Kind::kDelta, r + 1, 2);
            add("delta" + at, Kind::kDelta, r + 3, 2);
            r += 5;
            break;
          case 0x9C:
          case 0xA0:
            // The four bytes are computed from the object's points and not turned, so they get a
            // kind of their own that the there-and-back test leaves out.
            add("range" + at, Kind::kRange, r + 2, 4);
            r += 6;
            break;
          case 0x50:
          case 0xD0:
            add("runway" + at, Kind::kLong, r + 1, 4);
            add("runway" + at, Kind::kLong, r + 9, 4);
            add("runway number" + at, Kind::kDesignation, r + 21, 1);
            add("runway heading" + at, Kind::kHeading, r + 29, 2);
            r += 35;
            break;
          case 0x31:
            add("mountain point" + at, Kind::kDelta, r + 2, 2);
            add("mountain point" + at, Kind::kDelta, r + 6, 2);
            r += 8;
            break;
          case 0x5A:
            // All six bytes form one field, so a rewritten normal counts once however many of its
            // bytes differ.
            add("triangle normal" + at, Kind::kNormal, r + 1, 6);
            r += 10;
            break;
          case 0x15:
            add("gate heading" + at, Kind::kHeading, r + 5, 2);
            add("gate delta" + at, Kind::kDelta, r + 7, 2);
            add("gate delta" + at, Kind::kDelta, r + 11, 2);
            r += 16;
            break;
          case 0x16:
            add("heading" + at, Kind::kHeading, r + 5, 2);
            r += 9;
            break;
          case 0x2A:
            r += 14;
            break;  // in the gate: SEE points, left in place
          case 0x12:
          case 0x32:
            r += 2;
            break;
          case 0x25:
            r += 5;
            break;
          case 0x44:
            r += 4;
            break;
          case 0x1F:
            r += 3;
            break;
          case 0x17:
            r += 1;
            break;
          case 0x28:
            // The byte after the code decides the length: 8 bytes with 0x36, otherwise the code
            // stands alone.
            r += f[r + 1] == 0x36 ? 8 : 1;
            break;
          case 0x53:
            // The second byte selects the form, and with it a length of 19, 25 or 42 bytes.
            r += f[r + 1] == 1 ? 19 : f[r + 1] == 2 ? 25 : 42;
            break;
          case 0x58:
            r += 43;
            break;
          case 0x79:
            r = end;
            break;
          default:
            ADD_FAILURE() << "the sample holds an unknown code " << int(f[r]);
            // With the length unknown the next record cannot be found, so the rest of this object
            // is given up and the walk goes on with the next one.
            r = end;
        }
      }
    }
  }
  return fields;
}

TEST(Sample, ZeroDegreesChangesOnlyWhatIsAlwaysRecomputed) {
  ScratchDir dir;
  const Bytes input = sample::airport_static();
  dir.write("AIRPORT.SC1", input);
  ASSERT_EQ(dir.run({"AIRPORT.SC1", "0"}).exit_code, 0);
  const Bytes output = dir.read("AIRPORT@.SC1");
  ASSERT_EQ(output.size(), input.size());

  std::set<size_t> changed;
  for (size_t i = 0; i < input.size(); ++i)
    if (input[i] != output[i]) changed.insert(i);
  // A multiset, because the number of changes counts as well: one ILS heading, one runway number,
  // two normals, and two ranges for each of six objects.
  std::multiset<std::string> changed_fields;
  for (const Field& f : static_fields(input)) {
    bool differs = false;
    // The |= evaluates the erase for each byte of the field. A short-circuiting || would stop at
    // the first change and leave the field's other bytes looking like changes outside it.
    for (size_t i = f.offset; i < f.offset + f.width; ++i) differs |= changed.erase(i) > 0;
    if (differs) changed_fields.insert(f.name.substr(0, f.name.find(" at ")));
  }
  // What is left in the set belongs to no known field.
  EXPECT_TRUE(changed.empty()) << "bytes outside the recomputed fields changed";
  // The ILS word 389 (129.667 degrees) comes back as 388 by truncation; the
  // grass strip's number 03 on a heading of 42.2 degrees becomes 04; the two
  // triangles get their normals; the stale ranges of the apron, the grass, the
  // creek, the road, the hill and the gate are rewritten.
  EXPECT_EQ(changed_fields,
            (std::multiset<std::string>{"ILS heading", "runway number", "triangle normal", "triangle normal",
                                        "range", "range", "range", "range", "range", "range", "range",
                                        "range", "range", "range", "range", "range"}));
  for (const Field& f : static_fields(input)) {
    if (f.kind == Kind::kIls) {
      EXPECT_EQ(word_at(output, f.offset), 388);
    }
  }
}

TEST(Sample, NinetyDegreesAndBackReturnsEveryPosition) {
  ScratchDir dir;
  const Bytes input = sample::airport_static();
  dir.write("AIRPORT.SC1", input);
  dir.write("AIRPORT.DY1", sample::airport_dynamic());
  ASSERT_EQ(dir.run({"AIRPORT.SC1", "90", "/D"}).exit_code, 0);
  // The first output becomes the second input under a new name, so that both the turned and the
  // returned files remain for the comparison.
  dir.write("TURNED.SC1", dir.read("AIRPORT@.SC1"));
  dir.write("TURNED.DY1", dir.read("AIRPORT@.DY1"));
  ASSERT_EQ(dir.run({"TURNED.SC1", "-90", "/D"}).exit_code, 0);
  const Bytes back = dir.read("TURNED@.SC1");
  const Bytes turned = dir.read("AIRPORT@.SC1");

  auto value = [](const Bytes& b, const Field& f) -> long {
    switch (f.width) {
      case 4:
        return static_cast<long>(word_at(b, f.offset) | static_cast<uint32_t>(word_at(b, f.offset + 2))
                                                            << 16);
      case 2:
        return f.kind == Kind::kDelta ? static_cast<int16_t>(word_at(b, f.offset)) : word_at(b, f.offset);
      default:
        return b[f.offset];
    }
  };
  int moved = 0;
  for (const Field& f : static_fields(input)) {
    long tolerance = f.kind == Kind::kLong ? 2 : f.kind == Kind::kIls ? 2 : 1;
    // These are recomputed, not turned back. The input's ranges are partly stale, its normals are
    // not filled in and one runway number does not match its heading, so they rightly differ from
    // the input after two turns.
    if (f.kind == Kind::kNormal || f.kind == Kind::kRange || f.kind == Kind::kDesignation) continue;
    EXPECT_LE(std::labs(value(back, f) - value(input, f)), tolerance) << f.name;
    // Counts the fields that differ after the first turn. Without this a program that copied its
    // input would pass.
    moved += value(turned, f) != value(input, f);
  }
  EXPECT_GT(moved, 40);  // the quarter turn did move them

  // The moving objects' locations come back too.
  const Bytes dyn = sample::airport_dynamic();
  const Bytes dyn_back = dir.read("TURNED@.DY1");
  ASSERT_EQ(dyn_back.size(), dyn.size());
  auto long_at = [](const Bytes& b, size_t at) {
    return static_cast<long>(word_at(b, at) | static_cast<uint32_t>(word_at(b, at + 2)) << 16);
  };
  int locations = 0;
  // In the dynamic file the word at 6 points to a table of 48-byte entries and the word at 8 gives
  // their number. An entry holds its path's offset at 4 and its length at 6.
  for (size_t n = 0; n < word_at(dyn, 8); ++n) {
    size_t entry = word_at(dyn, 6) + 48 * n;
    size_t end = word_at(dyn, entry + 4) + word_at(dyn, entry + 6);
    for (size_t r = word_at(dyn, entry + 4); r < end && dyn[r] != 0x04;) {
      // Both location records keep their positions at 1 and 9 and their heading at 17; they differ
      // only in total length, 20 and 21 bytes.
      if (dyn[r] == 0x00 || dyn[r] == 0xFF) {
        EXPECT_LE(std::labs(long_at(dyn_back, r + 1) - long_at(dyn, r + 1)), 2) << "location at " << r;
        EXPECT_LE(std::labs(long_at(dyn_back, r + 9) - long_at(dyn, r + 9)), 2) << "location at " << r;
        EXPECT_LE(std::abs(word_at(dyn_back, r + 17) - word_at(dyn, r + 17)), 1) << "location at " << r;
        ++locations;
      }
      // The walk knows only the codes in the sample's paths. The 2 at the end serves each of the
      // remaining codes, so a longer record in the sample would need its own length here.
      r += dyn[r] == 0x00 ? 20 : dyn[r] == 0xFF ? 21 : dyn[r] == 0x02 ? 5 : 2;
    }
  }
  // The exact count shows that the walk reached all locations; a walk that lost its way early
  // would otherwise pass with few comparisons.
  EXPECT_EQ(locations, 10);
}

}  // namespace
