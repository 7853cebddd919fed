#include "fit/shell_words.h"

#include <gtest/gtest.h>

#include <string>

namespace scnturn {
namespace {

TEST(ShellWords, EachWordIsQuotedAsItsShellTakesItBack) {
  const struct {
    std::string word, posix, prompt;
  } cases[] = {
      {"AIRPORT.SC1", "AIRPORT.SC1", "AIRPORT.SC1"},
      {"/N983040000", "/N983040000", "/N983040000"},
      {"Dallas Love.SC1", "'Dallas Love.SC1'", "\"Dallas Love.SC1\""},
      {"it's.SC1", "'it'\\''s.SC1'", "\"it's.SC1\""},
      {"a&b.SC1", "'a&b.SC1'", "\"a&b.SC1\""},
      {"$(touch PWNED).SC1", "'$(touch PWNED).SC1'", "\"$(touch PWNED).SC1\""},
      {"100%x%.SC1", "100%x%.SC1", "\"100\"^%\"x\"^%\".SC1\""},
      {"C:\\scenery\\A.SC1", "'C:\\scenery\\A.SC1'", "C:\\scenery\\A.SC1"},
      {"x\ntouch PWNED\n", "'x\ntouch PWNED\n'", "\"x\ntouch PWNED\n\""},
      {"", "''", "\"\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(command_word(c.word, Shell::kPosix), c.posix) << c.word;
    EXPECT_EQ(command_word(c.word, Shell::kCommandPrompt), c.prompt) << c.word;
  }
}

TEST(ShellWords, ANameInTextKeepsToItsLineAndRunsNothing) {
  const struct {
    std::string name, text;
  } cases[] = {
      {"x\ntouch PWNED\n", "$'x\\ntouch PWNED\\n'"},
      {"esc\x1b[31m.SC1", "$'esc\\x1b[31m.SC1'"},
      {"tab\tand 'quote' and \\", "$'tab\\tand \\'quote\\' and \\\\'"},
      // C1 as a raw byte and encoded in UTF-8; a letter beyond ASCII stays.
      {"\x9b"
       "31m \xc2\x9b \xc3\x89glise",
       "$'\\x9b31m \\xc2\\x9b \xc3\x89glise'"},
      {"my scene.v2", "'my scene.v2'"},
      {"\xc3\x89glise.SC1", "'\xc3\x89glise.SC1'"},
  };
  for (const auto& c : cases) {
    std::string text = name_in_text(c.name, Shell::kPosix);
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(text.find('\n'), std::string::npos);
  }
  EXPECT_STREQ(comment_start(Shell::kPosix), "# ");
  EXPECT_STREQ(comment_start(Shell::kCommandPrompt), "& rem ");
}

}  // namespace
}  // namespace scnturn
