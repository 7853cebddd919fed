// Properties over many generated well-formed static files: lengths, untouched
// bytes, turning there and back, record counts, and /T touching only the
// listing.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "builder/random_scene.h"
#include "builder/scenery_builder.h"
#include "run/program.h"
#include "support/core_run.h"

namespace {

using namespace build;
using Kind = FieldKind;
using Field = ChangedField;
constexpr double kCenterFs = kRandomSceneCenterFs;
using testing_support::CoreRun;

// The results are held by value, since the CoreRun that produced them is gone once rotate returns.
struct Rotated {
  Bytes bytes;
  std::string listing;
  scnturn::RecordStats stats;
};

// Runs the rotation inside the test process on bytes in memory. G.SC1 is only a name for the
// argument parser and no such file is needed. With plain set, the listing is formatted by printf
// instead of the fast writer.
Rotated rotate(const Bytes& file, const std::string& angle, bool trace, bool plain = false) {
  CoreRun run;
  run.ctx().writer->plain_listing = plain;
  std::vector<std::string> args{"G.SC1", angle};
  if (trace) args.push_back("/T");
  EXPECT_EQ(run.prepare(args), scnturn::kContinue);
  EXPECT_EQ(run.rotate(file), scnturn::kContinue);
  return {run.bytes(), run.take_text(), run.ctx().stats};
}

// Fields are little-endian. Deltas and longs are signed, so the delta bytes FF FF read as -1,
// while the same bytes in a heading read as 65535.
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
    // A negative result marks kinds that need not return to their old value; the caller skips
    // them.
    default:
      return -1;
  }
}

long wrapped_difference(Kind kind, long a, long b) {
  long d = std::labs(a - b);
  // Headings go round: 65535 and 1 differ by 65534 as numbers but by 2 as directions. The ILS
  // heading counts thirds of a degree, 1080 to the turn.
  if (kind == Kind::kHeading) d = std::min(d, 65536 - d);
  if (kind == Kind::kIlsHeading) d = std::min(d, 1080 - d);
  return d;
}

const char* const kAngles[] = {"0", "90", "-45.2", "33.3", "179.99", "-359", "1.5", "271"};

TEST(Properties, OverGeneratedFiles) {
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomScene g = random_scene(seed);
    std::string angle = kAngles[seed % 8];
    // The sign is turned in the text, so that both runs parse the same digits.
    std::string back = angle[0] == '-' ? angle.substr(1) : "-" + angle;

    Rotated traced = rotate(g.file, angle, true);
    Rotated quiet = rotate(g.file, angle, false);
    EXPECT_TRUE(testing_support::mask_address(traced.listing) ==
                testing_support::mask_address(rotate(g.file, angle, true, true).listing))
        << "the fast listing differs from printf's";
    ASSERT_EQ(traced.bytes.size(), g.file.size());
    EXPECT_EQ(traced.bytes, quiet.bytes) << "the listing changed the output";
    EXPECT_TRUE(quiet.listing == "ASD Static Scenery File\n");

    // Built from the generator's own list of fields, so a byte written anywhere else in the file
    // is caught.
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

    // Only codes that were seen go into the map, so the comparison fails for a missed record as
    // well as for one counted by mistake.
    std::map<uint8_t, uint32_t> counted;
    for (int c = 0; c < 256; ++c)
      if (traced.stats.counts[c] != 0) counted[static_cast<uint8_t>(c)] = traced.stats.counts[c];
    EXPECT_EQ(counted, g.codes);
    EXPECT_EQ(traced.stats.unexpected, 0u);

    Bytes returned = rotate(traced.bytes, back, false).bytes;
    for (const Field& f : g.fields) {
      long allowed = tolerance(f.kind);
      if (allowed < 0) continue;
      // Each of the two turns rounds to the field's unit, which is why a small difference is
      // allowed.
      EXPECT_LE(wrapped_difference(f.kind, value(returned, f), value(g.file, f)), allowed)
          << "field at " << f.offset << " turned by " << angle << " and " << back;
    }
  }
}

}  // namespace
