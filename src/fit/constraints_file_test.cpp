#include "fit/constraints_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scnturn {
namespace {

// A file read: its header names the columns in any order; comments, blank
// lines, a byte-order mark and CR LF line ends are taken; each row's numbers
// stay as typed, so that they go back into the options as they were.
TEST(ConstraintsFile, RowsAreReadAsTyped) {
  const std::string text =
      "\xEF\xBB\xBF# readings off the 1998 chart\r\n"
      "kind,want_e,want_n,from_e,from_n,number,want_heading,sigma,use\r\n"
      "\r\n"
      "point,20997.44,15002.06,20996.75,15000.5,,,0.25,1\r\n"
      "runway,,,,,13,156.562,,0\r\n"
      "  # an indented comment\n"
      "point,1,2,3,4\n";
  std::vector<ConstraintRow> rows;
  std::string error;
  ASSERT_TRUE(read_constraint_rows(text, rows, error)) << error;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(option_value(rows[0]), "20996.75,15000.5:20997.44,15002.06:0.25");
  EXPECT_TRUE(rows[0].use);
  EXPECT_EQ(option_value(rows[1]), "13:156.562");
  EXPECT_FALSE(rows[1].use);
  EXPECT_EQ(option_value(rows[2]), "3,4:1,2");
  EXPECT_EQ(rows[2].line, 7);
}

TEST(ConstraintsFile, WhatIsNoSuchFileIsRefusedWithItsLine) {
  const struct {
    std::string text, error;
  } cases[] = {
      {"", "line 1: no header row"},
      {"from_e,from_n\n", "line 1: the header row names no column \"kind\""},
      {"kind,use\npoint,2\n", "line 2: use is 1 or 0, not \"2\""},
      {"kind\n# a comment\nbeacon\n", "line 3: kind is point or runway, not \"beacon\""},
  };
  for (const auto& c : cases) {
    std::vector<ConstraintRow> rows;
    std::string error;
    EXPECT_FALSE(read_constraint_rows(c.text, rows, error)) << c.text;
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text;
  }
}

// A saved file holds each row as given, then where the turn left it.
TEST(ConstraintsFile, ASavedFileReadsBackAsItWasGiven) {
  std::vector<ConstraintRow> rows{row_of_option(false, "20996.75,15000.5:20997.44,15002.06:0.25"),
                                  row_of_option(true, "13:156.562"), row_of_option(false, "1,2:3,4")};
  rows[2].use = false;
  std::string csv = constraints_csv(
      rows,
      {{true, 20997.437241, 15002.060272, 0, 0.002773, false}, {true, 0, 0, 156.610107, 0.048107, true}, {}});
  EXPECT_EQ(
      csv,
      "kind,number,from_e,from_n,want_e,want_n,want_heading,sigma,use,got_e,got_n,got_heading,error,outlier\n"
      "point,,20996.75,15000.5,20997.44,15002.06,,0.25,1,20997.437241,15002.060272,,0.002773,0\n"
      "runway,13,,,,,156.562,,1,,,156.610107,0.048107,1\n"
      "point,,1,2,3,4,,,0,,,,,\n");
  std::vector<ConstraintRow> again;
  std::string error;
  ASSERT_TRUE(read_constraint_rows(csv, again, error)) << error;
  ASSERT_EQ(again.size(), 3u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(option_value(again[i]), option_value(rows[i]));
    EXPECT_EQ(again[i].use, rows[i].use);
  }
}

}  // namespace
}  // namespace scnturn
