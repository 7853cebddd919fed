#include "listing/listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "state/record_stats.h"
#include "support/core_run.h"

namespace scnturn {
namespace {

using testing_support::CoreRun;

std::string hex_run(unsigned first, unsigned count) {
  std::string s;
  char b[4];
  for (unsigned i = 0; i < count; ++i) {
    std::snprintf(b, sizeof b, "%02X ", (first + i) & 0xFF);
    s += b;
  }
  return s;
}

TEST(TraceBytes, RowsOfSixteenWithContinuationsUnderTheFirstRow) {
  const std::string indent = "\n" + std::string(23, ' ');
  const struct {
    unsigned count;
    std::string text;
  } cases[] = {
      {0, "\n"},
      {9, hex_run(0, 9) + "\n"},
      {16, hex_run(0, 16) + "\n"},
      {17, hex_run(0, 16) + indent + hex_run(16, 1) + "\n"},
      {20, hex_run(0, 16) + indent + hex_run(16, 4) + "\n"},
      {33, hex_run(0, 16) + indent + hex_run(16, 16) + indent + hex_run(32, 1) + "\n"},
  };
  for (const auto& c : cases) {
    CoreRun run;
    for (unsigned i = 0; i < 64; ++i) run.image().buffer[i] = static_cast<uint8_t>(i);
    run.set_trace(true);
    trace_bytes(run.ctx(), 0, static_cast<uint16_t>(c.count));
    EXPECT_EQ(run.take_text(), c.text) << c.count;
  }
}

TEST(TraceBytes, WrapsAtTheTopOfTheImageAndIsSilentWithoutTrace) {
  CoreRun run;
  run.image().buffer[0xFFFF] = 0xAB;
  run.image().buffer[0] = 0xCD;
  trace_bytes(run.ctx(), 0xFFFF, 2);
  EXPECT_EQ(run.take_text(), "");
  run.set_trace(true);
  trace_bytes(run.ctx(), 0xFFFF, 2);
  EXPECT_EQ(run.take_text(), "AB CD \n");
}

TEST(TraceLine, PrintsOnlyWithTraceWhileEmitAlwaysPrints) {
  CoreRun run;
  trace_line(run.ctx(), "listing %d\n", 1);
  emit(run.ctx(), "message %d\n", 2);
  run.set_trace(true);
  trace_line(run.ctx(), "listing %d\n", 3);
  EXPECT_EQ(run.take_text(), "message 2\nlisting 3\n");
}

TEST(ColourName, LowFourBitsPickOneOfSixteenNineCharacterNames) {
  const char* names[16] = {"BLACK    ", "DK. GREEN", "DK. BLUE ", "DK. CYAN ", "ORANGE   ", "LT. GREY ",
                           "LT. BLUE ", "CYAN     ", "BROWN    ", "YELLOW   ", "DK. GREY ", "LT. GREEN",
                           "RED      ", "GOLD     ", "XPARENT? ", "WHITE    "};
  for (unsigned v = 0; v < 256; ++v) EXPECT_STREQ(colour_name(v), names[v & 15]) << v;
}

TEST(RecordStats, PrintsSeenCodesInOrderAndTheUnexpectedTotal) {
  CoreRun run;
  print_record_stats(run.ctx());
  EXPECT_EQ(run.take_text(), "\nRecord Types seen:\n\nTotal unexpected records: 0\n");
  run.ctx().stats.counts[0x3E] = 12;
  run.ctx().stats.counts[0x05] = 1;
  run.ctx().stats.counts[0xFF] = 70000;  // wider than 16 bits
  run.ctx().stats.unexpected = 3;
  print_record_stats(run.ctx());
  EXPECT_EQ(run.take_text(),
            "\nRecord Types seen:\n"
            "  05h  seen 1 times\n"
            "  3Eh  seen 12 times\n"
            "  FFh  seen 70000 times\n"
            "\nTotal unexpected records: 3\n");
  run.ctx().stats = scnturn::RecordStats{};
  EXPECT_EQ(run.ctx().stats.counts[0x3E], 0u);
  EXPECT_EQ(run.ctx().stats.unexpected, 0u);
}

TEST(FileText, RunsToTheZeroByteAcrossTheTopAndEndsInAFullImage) {
  CoreRun run;
  run.image().buffer[0xFFFE] = 'A';
  run.image().buffer[0xFFFF] = 'B';
  run.image().buffer[0] = 'C';
  print_file_text(run.ctx(), 0xFFFE);
  EXPECT_EQ(run.take_text(), "ABC");
  run.image().buffer.fill('x');
  print_file_text(run.ctx(), 5);
  EXPECT_EQ(run.take_text(), std::string(kStoreSize, 'x'));
}

TEST(FileText, ControlBytesShownAsQuestionMarksOnlyOnATerminal) {
  const uint8_t bytes[] = {'A', 0x1B, 0x07, 0x7F, 0x80, 0x9F, 0xA0, 0xE9, 0};
  for (bool terminal : {false, true}) {
    CoreRun run;
    std::copy(std::begin(bytes), std::end(bytes), run.image().buffer.begin());
    run.ctx().writer->terminal_safe = terminal;
    print_file_text(run.ctx(), 0);
    EXPECT_EQ(run.take_text(), terminal ? "A?????\xA0\xE9" : "A\x1B\x07\x7F\x80\x9F\xA0\xE9");
  }
}

// A name as long as the terminal's buffer is cut to fit it with its zero
// byte, and never inside a letter.
TEST(ShownName, ANameAsLongAsTheBufferIsCutToFitIt) {
  struct {
    ShownName room;
    char after[8];
  } guarded{};
  const struct {
    size_t letters;
    const char* tail;
    size_t shown;
  } cases[] = {{4096, "", 4095}, {4095, "", 4095}, {4094, "\xc3\xa9", 4094}, {4093, "\xc3\xa9", 4095}};
  for (const auto& c : cases) {
    std::string name(c.letters, 'a');
    name.append(c.tail);
    std::fill(std::begin(guarded.after), std::end(guarded.after), 'Z');
    EXPECT_EQ(std::strlen(terminal_name(name.c_str(), guarded.room)), c.shown) << name.size();
    EXPECT_EQ(guarded.after[0], 'Z') << name.size();
  }
}

}  // namespace
}  // namespace scnturn
