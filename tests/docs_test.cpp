// What the README and the manual pages say of the programs, held to the
// programs: the exit codes' tables, and scnfit's worked example, text and
// JSON, as scnfit prints it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "airport_scene.h"
#include "run/fit_run.h"
#include "support/program_runner.h"

namespace {

using testing_support::ScratchDir;

std::string source_file(const std::string& name) {
  std::ifstream f(std::string(SCNTURN_EXAMPLES) + "/../" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The text from the line `from` to the next line that starts with `to`.
std::string section(const std::string& text, const std::string& from, const std::string& to) {
  size_t start = text.find(from);
  if (start == std::string::npos) return "";
  size_t end = text.find(to, start + from.size());
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<int> codes(const std::string& text, const std::regex& code) {
  std::vector<int> found;
  for (std::sregex_iterator m(text.begin(), text.end(), code), e; m != e; ++m)
    found.push_back(std::stoi((*m)[1]));
  return found;
}

TEST(Docs, TheExitCodesTablesSayTheSameCodes) {
  std::vector<int> fit_codes;
  for (const scnturn::ExitMeaning& e : scnturn::kFitExitMeanings) fit_codes.push_back(e.code);
  std::vector<int> scnturn_codes(fit_codes.begin(), fit_codes.begin() + 8);  // 0 to 7 are scnturn's
  const std::regex row("\n\\| ([0-9]+) \\|"), item("\n\\.B ([0-9]+)\n");
  EXPECT_EQ(codes(section(source_file("README.md"), "## Exit status", "\n## "), row), scnturn_codes);
  EXPECT_EQ(codes(section(source_file("doc/scnturn.1"), ".SH EXIT STATUS", "\n.SH "), item), scnturn_codes);
  EXPECT_EQ(codes(section(source_file("doc/scnfit.1"), ".SH EXIT STATUS", "\n.SH "), item), fit_codes);
}

// The README's example of scnfit on the sample, as the program prints it.
TEST(Docs, TheReadmesScnfitExampleIsWhatScnfitPrints) {
  std::string readme = source_file("README.md");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(readme, m,
                                std::regex("```sh\ncd examples\nscnfit ([^`]*?)\n```\n\n```\n([^`]*)```")));
  std::string command = std::regex_replace(m[1].str(), std::regex(" \\\\\n *"), " ");
  std::vector<std::string> args;
  const std::regex word("[^ ]+");
  for (std::sregex_iterator w(command.begin(), command.end(), word), e; w != e; ++w) args.push_back(w->str());
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  dir.write("AIRPORT.DY1", sample::airport_dynamic());
#ifndef _WIN32  // the Command Prompt's comments differ
  auto text = dir.run_program(SCNFIT_PATH, args);
  ASSERT_EQ(text.exit_code, 0) << text.err;
  EXPECT_EQ(text.out, m[2].str());
#endif
  ASSERT_TRUE(std::regex_search(readme, m, std::regex("```json\n([^`]*)```")));
  args.insert(args.begin(), "--json");
  auto json = dir.run_program(SCNFIT_PATH, args);
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(json.out, m[1].str());
}

}  // namespace
