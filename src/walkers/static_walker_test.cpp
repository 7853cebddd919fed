#include "walkers/static_walker.h"

#include <gtest/gtest.h>

#include "builder/scenery_builder.h"
#include "image/scenery_image.h"
#include "run/program.h"
#include "support/core_run.h"

namespace scnturn {
namespace {

using namespace build;
using testing_support::CoreRun;

constexpr double kCenter = 16384.0;

// The record codes a walk counted, as "code:count" in code order, unexpected last.
std::string counted(const RecordStats& stats) {
  std::string s;
  char b[24];
  for (unsigned c = 0; c < 256; ++c) {
    if (stats.counts[c] == 0) continue;
    std::snprintf(b, sizeof b, "%02X:%u ", c, stats.counts[c]);
    s += b;
  }
  if (stats.unexpected != 0) s += "unexpected:" + std::to_string(stats.unexpected);
  return s;
}

// Walks a static file holding `objects` as the section of `type`, at `degrees`.
struct Walk {
  CoreRun run;
  std::string listing;
  Walk(const std::vector<Bytes>& objects, uint16_t type = kNavaid, double degrees = 0,
       std::vector<std::string> switches = {}) {
    std::vector<std::string> args{"T.SC1", std::to_string(degrees), "/T"};
    args.insert(args.end(), switches.begin(), switches.end());
    run.prepare(args);
    EXPECT_EQ(run.rotate(static_file(center(kCenter, kCenter), {section(type, objects)})), kContinue);
    std::string all = run.take_text();
    // Only what the walk printed: from the first object's header to the next section.
    size_t from = all.find("\n---");
    listing = all.substr(from);
  }
  std::string counts() const { return counted(const_cast<CoreRun&>(run).ctx().stats); }
};

TEST(Sections, ObjectsAreFramedNumberedAndListed) {
  Walk w({object({marker(0x17)}), object({Bytes(3, 0x19)})}, kMountain);
  EXPECT_EQ(w.counts(), "0B:2 17:1 19:3 ");
  EXPECT_NE(w.listing.find(
                "\n---------------------------------------------\nScanning MOUNTAIN type 7 at offset 34\n"
                "\n  MOUNTAIN #1 at offset 34 (sz:4)\n\n"
                "       Uncond. branch: 0B 04 00 \n"
                "        1 byte marker: 17 \n"
                "\n  MOUNTAIN #2 at offset 38 (sz:6)\n\n"),
            std::string::npos)
      << w.listing;
}

TEST(Sections, ExcludedTypesAreSkippedUncounted) {
  Walk w({object({ndb(kCenter + 1, kCenter)})}, kNavaid, 90, {"/XN"});
  EXPECT_EQ(w.counts(), "");
  EXPECT_EQ(w.listing.substr(0, 80),
            "\n---------------------------------------------\nSkipping objects of type: NAVAID\n");
  EXPECT_EQ(get_long(w.run.image(), 34 + 3 + 3), stored_long(kCenter + 1));  // not moved
}

TEST(Sections, SectionEndsAtTheEndCodeTheLoadedLengthOrASizeOfZero) {
  // A size word of 0 still gets its header, then ends the section.
  Bytes zero_size = {0x0E, 0x00, 0x00};
  Walk w({zero_size, object({marker(0x17)})});
  EXPECT_EQ(w.counts(), "");
  EXPECT_NE(w.listing.find("\n  NAVAID #1 at offset 34 (sz:0)\n\n\n---"), std::string::npos) << w.listing;

  // A file cut inside its section: the walk stops at the loaded length.
  CoreRun cut;
  cut.prepare({"T.SC1", "0"});
  Bytes file = static_file(center(kCenter, kCenter),
                           {section(kNavaid, {object({marker(0x17)}), object({marker(0x19)})})});
  file.resize(34 + 4);
  EXPECT_EQ(cut.rotate(file), kContinue);
  EXPECT_EQ(counted(cut.ctx().stats), "0B:1 17:1 ");
}

TEST(Sections, AnObjectLargerThanTheFileIsWalkedToTheFilesEndOnly) {
  Bytes file =
      static_file(center(kCenter, kCenter), {section(kNavaid, {object({marker(0x17), marker(0x19)})})});
  set_word(file, 34 + 1, 2000);  // the object's size runs far past the file
  file.resize(34 + 3 + 1 + 1);   // the file ends after the second marker
  CoreRun run;
  run.prepare({"T.SC1", "0", "/T"});
  ASSERT_EQ(run.rotate(file), kContinue);
  EXPECT_EQ(counted(run.ctx().stats), "0B:1 17:1 19:1 ");
  std::string listing = run.take_text();
  size_t from = listing.find("  NAVAID #1");
  EXPECT_EQ(listing.substr(from, listing.find("Scanning POLYGON") - from),
            "  NAVAID #1 at offset 34 (sz:2000)\n\n"
            "       Uncond. branch: 0B D0 07 \n"
            "        1 byte marker: 17 \n"
            "        1 byte marker: 19 \n"
            "\n---------------------------------------------\n");
}

TEST(Sections, SizesOfHalfTheImageOrMorePrintNegative) {
  Bytes big = object({marker(0x17)});
  big[1] = 0x00;
  big[2] = 0x80;  // 32768: runs past the file, and the walk stops at its end
  Walk w({big});
  EXPECT_NE(w.listing.find("\n  NAVAID #1 at offset 34 (sz:-32768)\n\n"), std::string::npos);
}

TEST(Sections, SizeThatWouldWrapEndsTheSectionAfterThatObject) {
  // A second object at the top of a full-size file whose size would carry the
  // walk past 65535, back to the first object.
  Bytes first = object({marker(0x17)});
  Bytes filler = object({variable(Bytes(65000, 0x00), 0x21)});
  Bytes file = static_file(center(kCenter, kCenter), {section(kNavaid, {first, filler})});
  uint16_t filler_at = 34 + 4;
  set_word(file, filler_at + 1, 65536 - filler_at + 34);  // wraps to the first object
  file.resize(65500, 0x79);
  CoreRun run;
  run.prepare({"T.SC1", "0"});
  EXPECT_EQ(run.rotate(file), kContinue);
  // The second object's end wraps below its start, so none of its records is
  // walked; the section does not come back to the first.
  EXPECT_EQ(counted(run.ctx().stats), "0B:1 17:1 ");
}

TEST(Records, FirstBranchRule) {
  const Bytes two_skipped = {0x17, 0x17};
  const struct {
    const char* what;
    std::vector<Bytes> records;
    uint8_t lead;
    const char* counts;
  } cases[] = {
      {"first 0x0B with word 5 steps 5", {branch(5), two_skipped, marker(0x19)}, 0x0E, "0B:1 0E:1 19:1 "},
      {"first 0x8B with word 12 steps 12",
       {branch(12, 0x8B), Bytes(9, 0x17), marker(0x19)},
       0x0E,
       "0E:1 19:1 8B:1 "},
      {"second with word 5 steps 3",
       {branch(7), branch(5), two_skipped, marker(0x19)},
       0x0E,
       "0B:2 0E:1 17:2 19:1 "},
      {"first with 7 still counts as first", {branch(7), branch(12), marker(0x19)}, 0x0E, "0B:2 0E:1 19:1 "},
      {"the object's own lead is the first branch",
       {branch(5), two_skipped, marker(0x19)},
       0x0B,
       "0B:2 17:2 19:1 "},
  };
  for (const auto& c : cases) {
    Walk w({object(c.records, c.lead)});
    EXPECT_EQ(w.counts(), c.counts) << c.what;
  }
  // An object of size 5 or 12 that starts with 0x0B is stepped over whole.
  Walk skipped({object({Bytes(2, 0x17)}), object({Bytes(9, 0x17)})});
  EXPECT_EQ(skipped.counts(), "0B:2 ");
  Walk entered({object({Bytes(9, 0x17)}, 0x0E)});
  EXPECT_EQ(entered.counts(), "0E:1 17:9 ");
}

TEST(Records, LengthRules) {
  const struct {
    const char* what;
    Bytes record;
    const char* counts;
  } cases[] = {
      {"0x0E word 8", join({jump(8), Bytes(5, 0x17)}), "0E:2 19:1 "},
      {"0x8E word 19", join({jump(19, 0x8E), Bytes(16, 0x17)}), "0E:1 19:1 8E:1 "},
      {"0x0E word 12", join({jump(12), Bytes(2, 0x17)}), "0E:2 17:2 19:1 "},
      {"0x0E after a branch", join({branch(7), jump(8), Bytes(5, 0x17)}), "0B:1 0E:2 19:1 "},
      {"0x28 with 0x36", building(0x36), "0E:1 19:1 28:1 "},
      {"0x28 other", join({building(0x01), Bytes{0x17}}), "0E:1 17:1 19:1 28:1 "},
      {"0x53 kind 0", wall(0x00), "0E:1 19:1 53:1 "},
      {"0x53 kind 5", wall(0x05), "0E:1 19:1 53:1 "},
      {"0x53 kind 0x0D", wall(0x0D), "0E:1 19:1 53:1 "},
      {"0x21", variable(Bytes(4, 0x17)), "0E:1 19:1 21:1 "},
      {"0x4D", variable(Bytes(4, 0x17), 0x4D), "0E:1 19:1 4D:1 "},
      {"0x58", see_text("TOWER"), "0E:1 19:1 58:1 "},
  };
  for (const auto& c : cases) {
    Walk w({object({c.record, marker(0x19)}, 0x0E)});
    EXPECT_EQ(w.counts(), c.counts) << c.what;
  }
}

// The number of bytes in the dump after the last `label`, continuation rows included.
int dump_length(const std::string& listing, const std::string& label) {
  size_t at = listing.rfind(label);
  if (at == std::string::npos) return -1;
  const std::string continuation = "\n" + std::string(23, ' ');
  size_t p = at + label.size();
  int digits = 0;
  while (p < listing.size()) {
    if (listing.compare(p, continuation.size(), continuation) == 0) {
      p += continuation.size();
    } else if (listing[p] == '\n') {
      break;
    } else {
      digits += listing[p] != ' ';
      ++p;
    }
  }
  return digits / 2;
}

TEST(Records, LabelsAndDumpLengths) {
  const struct {
    Bytes record;
    const char* label;
    int dump;
  } cases[] = {
      {marker(0x01), "    ??  7 byte marker: ", 7},
      {marker(0x52), "        2 byte marker: ", 2},
      {ndb(kCenter, kCenter), "          NDB Beacon : ", 16},
      {vor(kCenter, kCenter), "           VOR Beacon: ", 16},
      {ils(kCenter, kCenter, 0), "           ILS Beacon: ", 16},
      {runway(kCenter, kCenter, 0, 0, 0xD0), "        Runway Record: ", 35},
      {marker(0x43), "        1 byte marker: ", 1},
      {see_skip(), "        SEE Skip Mark: ", 3},
      {conditional(0x20), "   Conditional Branch: ", 9},
      {conditional(0x23), "   Conditional Branch: ", 7},
      {variable(Bytes(20, 0)), "      Variable Struct: ", 23},
      {building(0x36), "        Bldg ???? Rec: ", 8},
      {wall(0x05), "        Bldg Wall Rec: ", 42},
      {see_deltas(0, 0, 0, 0), "   2 SEE Delta Points: ", 8},
      {move_to(3, 0x33), "      Move to SEE Pt#: ", 2},
      {marker4(0x48, "ELI"), "   4 byte marker HELI: ", 4},
      {see_text("TOWER"), "       SEE Text Block: ", 48},
      {marker(0x6F), "    ?? 11 byte marker: ", 12},
      {east_range(), "          New E Range: ", 10},
      {north_range(), "          New N Range: ", 10},
      {jump(19), "       Uncond. branch: ", 19},
      {line_colour(0x1E), "           line color: COLOR = XPARENT?  ", 2},
      {five_byte(0xE2, 0x0C), "        5 byte Record: COLOR = RED       ", 5},
      {five_byte(0xF8), "        5 byte Record: Outer Marker      ", 5},
      {five_byte(0x00), "        5 byte Record: ", 5},
  };
  for (const auto& c : cases) {
    Walk w({object({c.record, Bytes(70, 0x51)}, 0x0E)});  // 0x51: one unlisted byte
    EXPECT_EQ(dump_length(w.listing, c.label), c.dump) << c.label;
  }
}

TEST(Records, FiveByteNotes) {
  const struct {
    uint8_t kind;
    const char* note;
  } cases[] = {{0x12, "SEE Lib Thing???? "}, {0x1E, "Mountain Thing??? "}, {0xEF, "Altitude thing??  "},
               {0xF6, "Middle Marker     "}, {0xF8, "Outer Marker      "}, {0xFA, "Inner Marker      "},
               {0xE2, "COLOR = WHITE     "}};
  for (const auto& c : cases) {
    Walk w({object({five_byte(c.kind, 0xFF), marker(0x17)}, 0x0E)});
    char line[100];
    std::snprintf(line, sizeof line, "        5 byte Record: %s25 %02X 00 FF 00 \n", c.note, c.kind);
    EXPECT_NE(w.listing.find(line), std::string::npos) << line;
  }
}

TEST(Records, SeeTextAndUnexpectedCodes) {
  Walk text({object({see_text("CONTROL TOWER")}, 0x0E)});
  EXPECT_NE(text.listing.find("             SEE Text: 'CONTROL TOWER'\n"), std::string::npos);

  for (uint8_t code : {0x04, 0x36, 0x3D, 0x3F, 0x42, 0x59, 0x80, 0x8C, 0xFF}) {
    Walk w({object({Bytes{code}, marker(0x17)}, 0x0E), object({marker(0x19)}, 0x0E)});
    char c[8];
    std::snprintf(c, sizeof c, "%02X:1 ", code);
    std::string expected = code < 0x0E ? std::string(c) + "0E:2 19:1 unexpected:1"
                                       : std::string("0E:2 19:1 ") + c + "unexpected:1";
    EXPECT_EQ(w.counts(), expected) << int(code);
  }
  Walk w({object({raw({0x42, 1, 2, 3}), marker(0x17), marker(0x17)}, 0x0E)});
  std::string rest = w.listing.substr(w.listing.find("      Unexpected Code: "));
  EXPECT_EQ(rest.substr(0, 23 + 48 + 1 + 48 + 1),
            "      Unexpected Code: 42 01 02 03 17 17 79 79 00 00 00 00 00 00 00 00 \n"
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 \n");
}

TEST(Records, EndCodeEndsTheObjectAndIsCounted) {
  Walk w({object({marker(0x17), end_code(), marker(0x19)}, 0x0E), object({marker(0x2F)}, 0x0E)});
  EXPECT_EQ(w.counts(), "0E:2 17:1 2F:1 79:1 ");
}

TEST(Records, AreaOutsideTheRadiusEndsTheObject) {
  Bytes far = object({ndb(kCenter + 20, kCenter), area(16384 + 10, 16384), ndb(kCenter + 1, kCenter)}, 0x0E);
  Walk w({far, object({area(16384, 16384 + 1)}, 0x0E)}, kNavaid, 90, {"/R5"});
  EXPECT_EQ(w.counts(), "05:1 0E:2 3E:2 ");
  const uint16_t first = 34;
  EXPECT_EQ(get_long(w.run.image(), first + 3 + 7), stored_long(kCenter - 20));  // before the area: turned
  EXPECT_EQ(get_long(w.run.image(), first + 3 + 11 + 9 + 3), stored_long(kCenter + 1));  // after it: not
  EXPECT_EQ(get_word(w.run.image(), first + 3 + 11 + 3), stored_high(16384 + 10));
  const uint16_t second = first + static_cast<uint16_t>(far.size());
  EXPECT_EQ(get_word(w.run.image(), second + 3 + 3), stored_high(16384 - 1));  // inside: turned
}

TEST(Records, RangeRecordsTakeTheRangesOfTheLastReferencePoint) {
  Bytes words = object({center_point(kCenter, kCenter), delta_words(5, 0xFFF0), delta_words(9, 3),
                        east_range(), north_range()},
                       0x0E);
  Walk w({words});
  const uint16_t e = 34 + 3 + 14 + 10;
  EXPECT_EQ(get_word(w.run.image(), e + 2), 0);
  EXPECT_EQ(get_word(w.run.image(), e + 4), 9);
  EXPECT_EQ(get_word(w.run.image(), e + 6 + 2), 0xFFF0);
  EXPECT_EQ(get_word(w.run.image(), e + 6 + 4), 3);
  // rewritten before the dump
  EXPECT_NE(w.listing.find("          New E Range: 9C 01 00 00 09 00 A0 01 00 00 \n"), std::string::npos)
      << w.listing;

  // Before any reference point of the run the ranges are 0; in a later object
  // with no reference point of its own they are those of the earlier object.
  Bytes lone = object({east_range()}, 0x0E);
  lone[3 + 2] = 0x55;
  Walk first({lone});
  EXPECT_EQ(get_word(first.run.image(), 34 + 3 + 2), 0);
  Walk later({words, object({north_range()}, 0x0E)});
  EXPECT_EQ(get_word(later.run.image(), 34 + static_cast<uint16_t>(words.size()) + 3 + 4), 3);
}

TEST(Records, SecondSeeDeltaPointInAGateDependsOnTheByteAtSix) {
  // A 0x2A record's first pair is judged by its own code (never 0x15: skipped);
  // the second by its byte at +6.
  for (uint8_t at6 : {0x15, 0x00}) {
    Bytes see = see_deltas(1.0, 0, 1.0, 0);
    see[6] = at6;
    Walk w({object({center_point(kCenter, kCenter), see}, 0x0E)}, kGate, 90);
    const uint16_t r = 34 + 3 + 14;
    EXPECT_EQ(get_word(w.run.image(), r + 1), 0x0100);  // first pair left alone
    EXPECT_EQ(get_word(w.run.image(), r + 11), at6 == 0x15 ? 0xFF00 : 0x0000) << int(at6);
  }
  Walk outside_gate({object({center_point(kCenter, kCenter), see_deltas(1.0, 0, 1.0, 0)}, 0x0E)}, kPolygon,
                    90);
  EXPECT_EQ(get_word(outside_gate.run.image(), 34 + 3 + 14 + 5), 0xFF00);
}

// An object's stated size may end it inside a run of delta points: the
// walk stops there alike with the listing and without it, where the deltas
// are turned a run at a time; what follows is walked as the next object.
TEST(Records, AnObjectEndingInsideARunOfDeltasEndsThereWithOrWithoutTheListing) {
  std::vector<Bytes> records{area(16384, 16384), center_point(16384.5, 16384.25)};
  for (int i = 0; i < 5; ++i) records.push_back(delta(0.25 * i, 0.5 - 0.125 * i));
  for (size_t kept = 1; kept <= 4; ++kept) {
    Bytes obj = object(records);
    size_t size = 3 + records[0].size() + records[1].size() + kept * records[2].size();
    set_word(obj, 1, static_cast<unsigned>(size));
    Bytes file = static_file(center(kCenter, kCenter), {section(kRoad, {obj})});
    Bytes turned[2];
    for (bool trace : {false, true}) {
      CoreRun run;
      run.prepare(trace ? std::vector<std::string>{"T.SC1", "30", "/T"}
                        : std::vector<std::string>{"T.SC1", "30"});
      ASSERT_EQ(run.rotate(file), kContinue);
      turned[trace] = run.bytes();
    }
    EXPECT_EQ(turned[0], turned[1]) << kept << " deltas inside the object";
  }
}

TEST(Records, ZeroLengthRecordIsListedCountedAndEndsTheObject) {
  Bytes empty_struct = {0x21, 0x00, 0x00};
  Walk w({object({empty_struct, marker(0x17)}, 0x0E), object({marker(0x19)}, 0x0E)});
  EXPECT_EQ(w.counts(), "0E:2 19:1 21:1 ");
  EXPECT_NE(w.listing.find("      Variable Struct: \n"), std::string::npos);
}

TEST(Records, LengthThatWouldWrapEndsTheWalkAfterThatRecord) {
  // A variable record near the top of a full-size file whose length would carry
  // the walk round to the object's start.
  Bytes body(65400, 0x17);
  Bytes obj = object({marker(0x19), variable(body), marker(0x2F)}, 0x0E);
  Bytes file = static_file(center(kCenter, kCenter), {section(kNavaid, {obj})});
  const uint16_t var_at = 34 + 3 + 1;
  set_word(file, var_at + 1, 65536 - var_at + 34);  // wraps to the object's first byte
  file.resize(65500, 0x17);
  CoreRun run;
  run.prepare({"T.SC1", "0"});
  EXPECT_EQ(run.rotate(file), kContinue);
  EXPECT_EQ(counted(run.ctx().stats), "0E:1 19:1 21:1 ");
}

}  // namespace
}  // namespace scnturn
