#include "fit/constraints_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scnturn {
namespace {

ConstraintsFile read_ok(const std::string& text) {
  ConstraintsFile file;
  std::string error;
  EXPECT_TRUE(read_constraints_file(text, file, error)) << error << "\n" << text;
  return file;
}

std::string with_line_ends(const std::string& text, const std::string& end) {
  std::string out;
  for (char c : text) out += c == '\n' ? end : std::string(1, c);
  return out;
}

// A file read: its header names the columns in any order and letter case;
// comments, blank lines, a byte-order mark, quoted cells and LF, CR LF or
// CR-only line ends are taken alike; each row's numbers stay as typed, so
// that they go back into the options as they were.
TEST(ConstraintsFile, RowsAreReadAsTyped) {
  const std::string text =
      "\xEF\xBB\xBF# readings off the 1998 chart\n"
      "# origin=47.4502,-122.3088:15000,21000\n"
      "KIND,Want_E,want_n,from_e,from_n,Number,want_heading,sigma,Use,note\n"
      "\n"
      "\"point\",20997.44,15002.06,20996.75,15000.5,,,0.25,1,\"by the hangar, \"\"B\"\"\"\n"
      "runway , , ,,,\"13\",156.562,,0\n"
      "  # an indented comment\n"
      "point,1,2,3,4\n";
  for (const char* end : {"\n", "\r\n", "\r"}) {
    ConstraintsFile file = read_ok(with_line_ends(text, end));
    ASSERT_EQ(file.rows.size(), 3u) << end;
    EXPECT_EQ(file.origin, "47.4502,-122.3088:15000,21000");
    EXPECT_EQ(option_value(file.rows[0]), "20996.75,15000.5:20997.44,15002.06:0.25");
    EXPECT_TRUE(file.rows[0].use);
    ASSERT_EQ(file.rows[0].extra.size(), 1u);
    EXPECT_EQ(file.rows[0].extra[0].second, "by the hangar, \"B\"");
    EXPECT_EQ(option_value(file.rows[1]), "13:156.562");
    EXPECT_FALSE(file.rows[1].use);
    EXPECT_EQ(option_value(file.rows[2]), "3,4:1,2");
    EXPECT_TRUE(file.rows[2].use) << "a cell left out is empty";
    EXPECT_EQ(file.rows[2].line, 8);
  }
  // A file without a use column fits every row; a quote inside an unquoted
  // cell is a character of it, as spreadsheets write seconds.
  ConstraintsFile plain = read_ok(
      "kind,from_e,from_n,want_lat,want_lon\npoint,1,2,47\xC2\xB0"
      "27'17.78\"N,122W\n");
  ASSERT_EQ(plain.rows.size(), 1u);
  EXPECT_TRUE(plain.rows[0].use);
  EXPECT_EQ(plain.rows[0].want_lat,
            "47\xC2\xB0"
            "27'17.78\"N");
  // A quoted note may hold a line break; the lines after it count on.
  ConstraintsFile note =
      read_ok("kind,note,number,want_heading\nrunway,\"two\r\nlines\",13,150\nrunway,,9,90\n");
  ASSERT_EQ(note.rows.size(), 2u);
  EXPECT_EQ(note.rows[0].extra[0].second, "two\r\nlines");
  EXPECT_EQ(note.rows[1].line, 4);
}

TEST(ConstraintsFile, WhatIsNoSuchFileIsRefusedWithItsLine) {
  const struct {
    std::string text, error;
  } cases[] = {
      {"", "line 1: no header row"},
      {"# only a comment\n", "line 1: no header row"},
      {"from_e,from_n\n", "line 1: the header row names no column \"kind\""},
      {"kind,use\npoint,2\n", "line 2: use is 1 or 0, not \"2\""},
      {"kind\n# a comment\nbeacon\n", "line 3: kind is point or runway, not \"beacon\""},
      {"kind,use,number,Use\n", "line 1: the column \"Use\" is named twice"},
      {"kind,number,want_heading\nrunway,13,156.562,,5\n",
       "line 2: 5 cells, more than the header's 3 columns"},
      {"kind,number,Want_Heading\nrunway,13,156.562:0.5\n",
       "line 2, column Want_Heading: a ':' in \"156.562:0.5\", which no number or position holds"},
      {"kind,from_e,from_n\npoint,\"20996,75\",15000\n", "line 2, column from_e: a ',' in \"20996,75\""},
      {"kind,number,want_heading\nrunway,13,@1\n", "line 2, column want_heading: a '@' in \"@1\""},
      {std::string("kind,from_e,from_n\npoint,209\0"
                   "96,15000\n",
                   29),
       "line 2, column from_e: a control character (0x00) in the cell"},
      {"kind,from_e,from_n\r\npoint,20996\r5,15000\r\n", "line 2, column from_e: a control character (0x0D)"},
      {"kind,note\r\npoint,bare\rCR\r\n", "line 2, column note: a control character (0x0D)"},
      {"kind,from_e\npoint,\"1\t2\"\n", "line 2, column from_e: a control character (0x09)"},
      {"kind,from_e\npoint,\"12\n", "line 2: a quoted cell is not closed"},
      {"kind,from_e\npoint,\"12\"3\n", "line 2: text after a quoted cell's closing quote"},
  };
  for (const auto& c : cases) {
    ConstraintsFile file;
    std::string error;
    EXPECT_FALSE(read_constraints_file(c.text, file, error)) << c.text;
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text;
  }
}

// A saved file holds each row as given, then where the turn left it.
TEST(ConstraintsFile, ASavedFileReadsBackAsItWasGiven) {
  std::vector<ConstraintRow> rows{row_of_option(false, "20996.75,15000.5:20997.44,15002.06:0.25"),
                                  row_of_option(true, "13:156.562"), row_of_option(false, "1,2:3,4")};
  rows[2].use = false;
  ConstraintsFile layout;
  layout.origin = "47.4502,-122.3088:15000,21000";
  layout.variation = "6.5E";
  std::string csv = constraints_csv(
      rows,
      {{true, 20997.437241, 15002.060272, 0, 0.002773, false}, {true, 0, 0, 156.610107, 0.048107, true}, {}},
      layout);
  EXPECT_EQ(
      csv,
      "# origin=47.4502,-122.3088:15000,21000\n"
      "# variation=6.5E\n"
      "kind,number,from_e,from_n,want_e,want_n,want_heading,sigma,use,got_e,got_n,got_heading,error,outlier\n"
      "point,,20996.75,15000.5,20997.44,15002.06,,0.25,1,20997.437241,15002.060272,,0.002773,0\n"
      "runway,13,,,,,156.562,,1,,,156.610107,0.048107,1\n"
      "point,,1,2,3,4,,,0,,,,,\n");
  ConstraintsFile again = read_ok(csv);
  EXPECT_EQ(again.origin, layout.origin);
  EXPECT_EQ(again.variation, layout.variation);
  ASSERT_EQ(again.rows.size(), 3u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(option_value(again.rows[i]), option_value(rows[i]));
    EXPECT_EQ(again.rows[i].use, rows[i].use);
  }
}

// A file read and saved keeps what scnfit does not read: its comments and
// blank lines where they stood, its columns in their order with the
// columns it does not know (quoted where they must be), and a saved
// file's results columns where they were, written anew.
TEST(ConstraintsFile, ASavedFileKeepsTheCommentsAndColumnsItWasRead) {
  const std::string text =
      "# surveyed 2024\r"
      "Note,KIND,number,want_heading,error,from_e,from_n,want_e,want_n\r"
      "\"by the tower, north\",runway,13,156.562,9.9,,,,\r"
      "\r"
      "#3,point,,,,20996.75,15000.5,20997.44,15002.06\r"
      "\"#4\",point,,,,20996.75,15000.5,20997.44,15002.06\r"
      "\"line\rbreak\",point,,,,1,2,3,4\r"
      "# end\r";
  ConstraintsFile file = read_ok(text);
  ASSERT_EQ(file.rows.size(), 3u) << "a line that begins with # is a comment, a quoted # a cell";
  EXPECT_EQ(file.rows[2].extra[0].second, "line\rbreak");
  std::string csv = constraints_csv(file.rows, {{true, 0, 0, 156.6, 0.04, false}, {}, {}}, file);
  EXPECT_EQ(
      csv,
      "# surveyed 2024\n"
      "Note,kind,number,want_heading,error,from_e,from_n,want_e,want_n,sigma,use,got_e,got_n,got_heading,"
      "outlier\n"
      "\"by the tower, north\",runway,13,156.562,0.040000,,,,,,1,,,156.600000,0\n"
      "\n"
      "#3,point,,,,20996.75,15000.5,20997.44,15002.06\n"
      "\"#4\",point,,,,20996.75,15000.5,20997.44,15002.06,,1,,,,\n"
      "\"line\rbreak\",point,,,,1,2,3,4,,1,,,,\n"
      "# end\n");
  ConstraintsFile again = read_ok(csv);
  ASSERT_EQ(again.rows.size(), 3u);
  EXPECT_EQ(again.rows[1].extra[0].second, "#4");
  EXPECT_EQ(again.rows[2].extra[0].second, "line\rbreak");
}

}  // namespace
}  // namespace scnturn
