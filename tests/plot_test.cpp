// scnplot against scnturn on the same command lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "builder/scenes.h"
#include "support/program_runner.h"

namespace {

using namespace build;
using testing_support::ProgramResult;
using testing_support::ScratchDir;

// A well-formedness check of the XML scnplot writes: one root, every tag
// closed in order, attributes quoted, no stray '<' or '&'.
std::string xml_error(const std::string& doc) {
  std::vector<std::string> open;
  size_t i = 0;
  bool root_seen = false;
  if (doc.compare(0, 5, "<?xml") == 0) i = doc.find("?>") + 2;
  while (i < doc.size()) {
    if (doc[i] == '&') {
      size_t semi = doc.find(';', i);
      std::string entity = doc.substr(i, semi - i + 1);
      if (entity != "&lt;" && entity != "&gt;" && entity != "&amp;" && entity != "&quot;")
        return "bad entity at " + std::to_string(i);
      i = semi + 1;
      continue;
    }
    if (doc[i] != '<') {
      if (open.empty() && !std::isspace(static_cast<unsigned char>(doc[i]))) return "text outside the root";
      ++i;
      continue;
    }
    size_t end = doc.find('>', i);
    if (end == std::string::npos) return "unclosed tag";
    std::string tag = doc.substr(i + 1, end - i - 1);
    if (tag.find('<') != std::string::npos) return "'<' inside a tag at " + std::to_string(i);
    size_t quotes = 0;
    for (char c : tag) quotes += c == '"';
    if (quotes % 2) return "unbalanced quotes at " + std::to_string(i);
    if (tag[0] == '/') {
      if (open.empty() || open.back() != tag.substr(1)) return "mismatched </" + tag.substr(1) + ">";
      open.pop_back();
    } else {
      std::string name = tag.substr(0, tag.find_first_of(" /"));
      if (open.empty()) {
        if (root_seen) return "second root element";
        root_seen = true;
      }
      if (tag.back() != '/') open.push_back(name);
    }
    i = end + 1;
  }
  if (!open.empty()) return "unclosed <" + open.back() + ">";
  return root_seen ? "" : "no root element";
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Both {
  ProgramResult plot, turn;
};

Both run_both(ScratchDir& dir, const std::vector<std::string>& args) {
  std::vector<std::string> traced = args;
  traced.push_back("/T");
  std::vector<std::string> before = dir.files();
  Both b;
  b.plot = dir.run_program(SCNPLOT_PATH, args);
  EXPECT_EQ(dir.files(), before) << "scnplot wrote a file";
  b.turn = dir.run(traced);
  return b;
}

TEST(Scnplot, OneMarkerPerPointScnturnHandles) {
  ScratchDir dir;
  dir.write("EVERY.SC1", every_code_scene(0));
  dir.write("EVERY.DY1", every_path_code_scene(0));
  Both b = run_both(dir, {"EVERY.SC1", "33.3", "/D"});
  ASSERT_EQ(b.plot.exit_code, 0);
  EXPECT_EQ(xml_error(b.plot.out), "");
  size_t handled =
      count(b.turn.out, "        Rotating area: ") + count(b.turn.out, "      Rotating Center: ") +
      count(b.turn.out, "      Rotating Rel Pt: ") + count(b.turn.out, "       Skip SEE Delta: ");
  EXPECT_EQ(count(b.plot.out, "<g class=\"point "), handled);
  EXPECT_EQ(count(b.plot.out, "<g class=\"point location\""), count(b.turn.out, " Location: "));
  EXPECT_EQ(count(b.plot.out, "gate-see-point"), count(b.turn.out, "Skip SEE Delta"));
  // One path has three locations; the other ends on an unknown code after one.
  EXPECT_EQ(count(b.plot.out, "<polyline class=\"path after\""), 1u);
}

TEST(Scnplot, PositionsAndRunwayNumbersAreThoseScnturnWrites) {
  ScratchDir dir;
  dir.write("EVERY.SC1", every_code_scene(0));
  Both b = run_both(dir, {"EVERY.SC1", "90"});
  ASSERT_EQ(b.plot.exit_code, 0);
  // Each reference point in the order both met them: the map's place after
  // against the place scnturn printed, and the bytes scnturn wrote.
  const std::regex rotated_line(
      "      Rotating Center: [^\n]*\n[^\n]*\n +Rotated: \\([^)]*\\) ->  \\(([-0-9.]+),([-0-9.]+)\\)");
  const std::regex reference_marker(
      "<g class=\"point reference\" data-code=\"[0-9A-F]+\" data-before=\"[^\"]*\" "
      "data-after=\"([-0-9.]+),([-0-9.]+)\"");
  std::vector<std::pair<double, double>> listed, drawn;
  for (std::sregex_iterator m(b.turn.out.begin(), b.turn.out.end(), rotated_line), e; m != e; ++m)
    listed.emplace_back(std::stod((*m)[1]), std::stod((*m)[2]));
  for (std::sregex_iterator m(b.plot.out.begin(), b.plot.out.end(), reference_marker), e; m != e; ++m)
    drawn.emplace_back(std::stod((*m)[1]), std::stod((*m)[2]));
  ASSERT_EQ(drawn.size(), listed.size());
  ASSERT_GT(drawn.size(), 5u);
  for (size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_NEAR(drawn[i].first, listed[i].first, 1.0 / 65536) << i;
    EXPECT_NEAR(drawn[i].second, listed[i].second, 1.0 / 65536) << i;
  }
  // The runways' new numbers, as written into EVERY@.SC1.
  EXPECT_EQ(every_code_scene(1), dir.read("EVERY@.SC1"));
  EXPECT_NE(b.plot.out.find("font-weight=\"bold\">18</text>"), std::string::npos);
  EXPECT_NE(b.plot.out.find("font-weight=\"bold\">00</text>"), std::string::npos);
  EXPECT_EQ(count(b.plot.out, "<g class=\"runway\">"), 2u);
}

TEST(Scnplot, ExcludedAndSkippedObjectsStayInPlace) {
  ScratchDir dir;
  dir.write("EVERY.SC1", every_code_scene(0));
  auto r = dir.run_program(SCNPLOT_PATH, {"EVERY.SC1", "45", "/XN", "/R4"});
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(xml_error(r.out), "");
  EXPECT_EQ(count(r.out, "class=\"point area excluded\""), 1u);       // the navaid object's area
  EXPECT_EQ(count(r.out, "class=\"point reference excluded\""), 3u);  // NDB, VOR, ILS
  EXPECT_GT(count(r.out, "outside-radius"), 0u);
  EXPECT_EQ(count(r.out, "<circle class=\"radius\""), 1u);
}

TEST(Scnplot, EmptyFileStillGivesAPictureThatSaysSo) {
  ScratchDir dir;
  dir.write("EMPTY.SC1", static_file(center(kSceneCenter, kSceneCenter), {}));
  auto r = dir.run_program(SCNPLOT_PATH, {"EMPTY.SC1", "30"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(xml_error(r.out), "");
  EXPECT_NE(r.out.find("No objects to draw"), std::string::npos);
}

TEST(Scnplot, BadInputGetsScnturnsMessagesAndCodesAndNoPicture) {
  const std::vector<std::vector<std::string>> lines = {
      {"NONE.SC1", "30"},   {"BAD.SC1", "30"},    {"D.DY1", "30", "/N5"}, {"X.SC1", "1e400"}, {},
      {"X.SC1", "0", "/?"}, {"X.SC1", "30", "/D"}};
  for (const auto& args : lines) {
    ScratchDir plot_dir, turn_dir;
    for (ScratchDir* d : {&plot_dir, &turn_dir}) {
      Bytes bad = every_code_scene(0);
      set_word(bad, 2, 7);
      d->write("BAD.SC1", bad);
      d->write("D.DY1", every_path_code_scene(0));
      d->write("X.SC1", every_code_scene(0));
    }
    auto plot = plot_dir.run_program(SCNPLOT_PATH, args);
    auto turn = turn_dir.run(args);
    EXPECT_EQ(plot.exit_code, turn.exit_code) << ::testing::PrintToString(args);
    EXPECT_EQ(plot.out, turn.out) << ::testing::PrintToString(args);
    EXPECT_EQ(plot.out.find("<svg"), std::string::npos);
  }
}

}  // namespace
