// scnplot against scnturn on the same command lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "airport_scene.h"
#include "builder/scenes.h"
#include "support/program_runner.h"
#include "support/svg_text.h"

namespace {

using namespace build;
using testing_support::all;
using testing_support::count;
using testing_support::pair_of;
using testing_support::ProgramResult;
using testing_support::ScratchDir;
using testing_support::xml_error;

// Runs the built scnplot, which draws a scenery file as an SVG map, and checks its output mostly
// by regular expressions over the markup. Scenes come from the builder functions, are written into
// a scratch directory and are gone through by scnplot alone or by scnturn as well, whose /T
// listing and written files then act as the reference. Where positions matter, the map's own
// declared origin and scale turn scenery coordinates into pixels. Later tests cover refusals,
// frames, the legend, the title and resource bounds.
struct Both {
  ProgramResult plot, turn;
};

// Runs scnplot first and compares the directory before and after, because scnturn writes an output
// file of its own and would spoil that check if it ran earlier. The added /T goes to scnturn
// alone, since its listing is what the tests count and parse. Both runs share one directory, so
// they read the same input.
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

// The map's pixels for a position in FS units, as the map itself declares
// them.
struct Pixels {
  // The pixel where East 0 and North 0 would fall, usually far outside the picture, and the pixels
  // for one FS unit, shared by both axes.
  double x0, y0, ppf;
  // Uses EXPECT_TRUE because a fatal assertion returns from its function and cannot be used in a
  // constructor. On a map that lacks the attributes the check fails, and std::stod then throws on
  // the empty match, so no test goes on with unset numbers.
  explicit Pixels(const std::string& svg) {
    std::smatch m;
    EXPECT_TRUE(std::regex_search(
        svg, m,
        std::regex("data-x0=\"([-0-9.]+)\" data-y0=\"([-0-9.]+)\" data-pixels-per-fs=\"([-0-9.]+)\"")));
    x0 = std::stod(m[1]), y0 = std::stod(m[2]), ppf = std::stod(m[3]);
  }
  // East grows to the right: with x0 at 10 and ppf at 2, East 100 gives 210.
  double x(double east_fs) const { return x0 + ppf * east_fs; }
  // Subtracts, because the y axis of an SVG runs down while North is up: with y0 at 600 and ppf at
  // 2, North 100 gives 400 and North 101 gives 398.
  double y(double north_fs) const { return y0 - ppf * north_fs; }
};

// Compares counts, not places: scnturn lists a line for each point it turns or skips, and the map
// must hold as many markers. The /D switch brings the dynamic file in, so both files' points are
// in the two totals.
TEST(Scnplot, OneMarkerPerPointScnturnHandles) {
  ScratchDir dir;
  dir.write("EVERY.SC1", every_code_scene(0));
  dir.write("EVERY.DY1", every_path_code_scene(0));
  Both b = run_both(dir, {"EVERY.SC1", "33.3", "/D"});
  ASSERT_EQ(b.plot.exit_code, 0);
  EXPECT_EQ(b.plot.err, "");
  EXPECT_EQ(xml_error(b.plot.out), "");
  // Sums the four kinds of line that stand for one point each, the skipped SEE deltas included,
  // since a point left alone still gets a marker.
  size_t handled =
      count(b.turn.out, "        Rotating area: ") + count(b.turn.out, "      Rotating Center: ") +
      count(b.turn.out, "      Rotating Rel Pt: ") + count(b.turn.out, "       Skip SEE Delta: ");
  // The pattern ends in a space, so it matches markers of every kind. The location count on the
  // next line is therefore a part of this total, not an addition to it.
  EXPECT_EQ(count(b.plot.out, "<g class=\"point "), handled);
  EXPECT_EQ(count(b.plot.out, "<g class=\"point location"), count(b.turn.out, " Location: "));
  EXPECT_EQ(count(b.plot.out, "gate-see-point"), count(b.turn.out, "Skip SEE Delta"));
  // One path has three locations and is drawn as a line; the other ends on an
  // unknown code after one. Both names are shown.
  size_t moving = b.plot.out.find("<g class=\"object moving\">");
  ASSERT_NE(moving, std::string::npos);
  // Searches from the moving group onward, so that lines drawn for static objects earlier in the
  // map are not counted.
  EXPECT_EQ(count(b.plot.out.substr(moving), "<polyline class=\"shape after\""), 1u);
  EXPECT_NE(b.plot.out.find(">PIPER CUB</text>"), std::string::npos);
  EXPECT_NE(b.plot.out.find(">BALLOON</text>"), std::string::npos);
  EXPECT_NE(b.plot.out.find(">HANGAR 1</text>"), std::string::npos);  // a SEE text
  EXPECT_NE(b.plot.out.find("flagged: 0"), std::string::npos);
}

// Uses a quarter turn because the builder can give the expected result: every_code_scene(1) must
// equal the file scnturn writes for every_code_scene(0) turned by 90 degrees. That ties the
// printed numbers, the written bytes and the map to one another.
TEST(Scnplot, PositionsAndRunwayNumbersAreThoseScnturnWrites) {
  ScratchDir dir;
  dir.write("EVERY.SC1", every_code_scene(0));
  Both b = run_both(dir, {"EVERY.SC1", "90"});
  ASSERT_EQ(b.plot.exit_code, 0);
  // Each reference point in the order both met them: the map's place after
  // against the place scnturn printed, and the bytes scnturn wrote.
  const std::regex rotated_line(
      "      Rotating Center: [^\n]*\n[^\n]*\n +Rotated: \\([^)]*\\) ->  \\(([-0-9.]+),([-0-9.]+)\\)");
  // Captures the two numbers of the place after the turn, in the same order as the listing's
  // pattern, so first is compared with first and second with second.
  const std::regex reference_marker(
      "<g class=\"point reference\" data-code=\"[0-9A-F]+\" data-before=\"[^\"]*\" "
      "data-after=\"([-0-9.]+),([-0-9.]+)\"");
  // Two lists matched by index. This works because both programs meet the points in the same
  // order, so nothing is sorted here.
  std::vector<std::pair<double, double>> listed, drawn;
  for (std::sregex_iterator m(b.turn.out.begin(), b.turn.out.end(), rotated_line), e; m != e; ++m)
    listed.emplace_back(std::stod((*m)[1]), std::stod((*m)[2]));
  for (std::sregex_iterator m(b.plot.out.begin(), b.plot.out.end(), reference_marker), e; m != e; ++m)
    drawn.emplace_back(std::stod((*m)[1]), std::stod((*m)[2]));
  // The sizes must agree before the loop indexes both lists, and the lower bound on the next line
  // keeps two empty lists from passing as equal.
  ASSERT_EQ(drawn.size(), listed.size());
  ASSERT_GT(drawn.size(), 5u);
  for (size_t i = 0; i < drawn.size(); ++i) {
    // The tolerance is 1/65536 of an FS unit, about 0.000015, far finer than a pixel could show,
    // so this tests the numbers in the data attributes and not the drawing.
    EXPECT_NEAR(drawn[i].first, listed[i].first, 1.0 / 65536) << i;
    EXPECT_NEAR(drawn[i].second, listed[i].second, 1.0 / 65536) << i;
  }
  // The runways' numbers before and after, as read from EVERY.SC1 and written
  // into EVERY@.SC1.
  EXPECT_EQ(every_code_scene(1), dir.read("EVERY@.SC1"));
  // Each entry holds the text of both numbers with the arrow between them, as in "09 -> 18".
  std::vector<std::string> changes = all(b.turn.out, "Runway Designation: ([0-9A-F]+ -> [0-9A-F]+)");
  std::vector<std::string> labels = all(b.plot.out, "<text class=\"label designation\"[^>]*>([^<]*)</text>");
  ASSERT_EQ(labels.size(), 2u);
  ASSERT_EQ(changes.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    // Rebuilds the listing's text as the map writes it. In "09 -> 18" the first number fills
    // places 0 and 1, the separator places 2 to 5, and the second number starts at 6, giving "09 →
    // 18". The left number must have two digits for these offsets to hold.
    std::string arrow = changes[i].substr(0, 2) + " \u2192 " + changes[i].substr(6);
    // Looks through all labels, so the map may place the two runways in another order than the
    // listing.
    EXPECT_NE(std::find(labels.begin(), labels.end(), arrow), labels.end()) << arrow;
  }
  EXPECT_EQ(count(b.plot.out, "class=\"runway-bar after\""), 2u);
  EXPECT_EQ(count(b.plot.out, "class=\"runway-bar before\""), 2u);
}

// With /XR the runways stay as they are, so a label must show a single number without an arrow,
// and the two bars of a runway must coincide.
TEST(Scnplot, AnExcludedRunwayIsLabelledAsTheFileKeepsIt) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  Both b = run_both(dir, {"AIRPORT.SC1", "30", "/XR"});
  ASSERT_EQ(b.plot.exit_code, 0);
  // The numbers the file holds, from a listing that leaves them: 0 degrees.
  auto zero = dir.run({"AIRPORT.SC1", "0", "/T"});
  std::vector<std::string> held;
  // Takes the number left of the arrow, the one read from the file. The extra run at 0 degrees
  // replaces scnturn's output but leaves the input alone.
  for (const std::string& c : all(zero.out, "Runway Designation: ([0-9A-F]+) ->")) held.push_back(c);
  std::vector<std::string> labels = all(b.plot.out, "<text class=\"label designation\"[^>]*>([^<]*)</text>");
  ASSERT_EQ(held.size(), 2u);
  // Both lists are sorted because their orders are not under test. Comparing whole texts also
  // shows that no label has an arrow, as a held number is hexadecimal digits alone.
  std::sort(held.begin(), held.end());
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ(labels, held);
  // Each bar after lies on its bar before.
  std::vector<std::string> before = all(b.plot.out, "class=\"runway-bar before\" (x1=[^/]*) stroke=");
  // The capture runs from x1 to just before the stroke, and since it may not cross a slash it
  // stays inside one element. The bars are compared as text, so their coordinates must be the same
  // to the last digit.
  std::vector<std::string> after = all(b.plot.out, "class=\"runway-bar after\" (x1=[^/]*) stroke=");
  EXPECT_EQ(before, after);
  EXPECT_NE(b.plot.out.find("(left in place)"), std::string::npos);
}

// A radius of 0.001 leaves objects outside the turn, and the map must still show their points,
// marked and unmoved, instead of dropping them.
TEST(Scnplot, ObjectsOutsideTheRadiusAreDrawnWhole) {
  ScratchDir dir;
  dir.write("EVERY.SC1", every_code_scene(0));
  // The run without a radius gives the number of markers to expect; limiting the turn must not
  // change how many points are drawn.
  auto all_turned = dir.run_program(SCNPLOT_PATH, {"EVERY.SC1", "45"});
  auto few_turned = dir.run_program(SCNPLOT_PATH, {"EVERY.SC1", "45", "/R0.001"});
  ASSERT_EQ(few_turned.exit_code, 0);
  EXPECT_EQ(xml_error(few_turned.out), "");
  EXPECT_EQ(count(few_turned.out, "<g class=\"point "), count(all_turned.out, "<g class=\"point "));
  // Every point of an object whose area lies outside stays where it is, the
  // whole object drawn.
  size_t outside_objects = 0, outside_points = 0;
  // Walks the object groups one by one; starting the next search at one past the last hit keeps it
  // from finding the same group again.
  for (size_t at = few_turned.out.find("<g class=\"object "); at != std::string::npos;
       at = few_turned.out.find("<g class=\"object ", at + 1)) {
    // A block ends where a closing tag stands alone on its line. The last part of the substr call
    // is a length, hence the subtraction of the start.
    std::string block = few_turned.out.substr(at, few_turned.out.find("\n</g>\n", at) - at);
    // An object whose area lies inside the radius is passed over; the checks below hold for the
    // others.
    if (block.find("point area outside-radius") == std::string::npos) continue;
    ++outside_objects;
    std::vector<std::string> points = all(block, "<g class=\"point ([^\"]*)\"");
    outside_points += points.size();
    for (const std::string& classes : points) {
      EXPECT_TRUE(classes.find("outside-radius") != std::string::npos) << classes;
    }
    // Comparing the two attributes as text demands the very same printed position, with no
    // tolerance for a small shift.
    for (const std::string& g : all(block, "(data-before=\"[^\"]*\" data-after=\"[^\"]*\")")) {
      std::smatch m;
      ASSERT_TRUE(std::regex_search(g, m, std::regex("data-before=\"([^\"]*)\" data-after=\"([^\"]*)\"")));
      EXPECT_EQ(m[1], m[2]);
    }
  }
  // Without these lower bounds the loop could pass by finding no object at all.
  EXPECT_GT(outside_objects, 5u);
  // An object drawn as its area alone would add one point. Six objects, for example, need at least
  // 19 points here, so the points inside the objects must have been drawn too.
  EXPECT_GT(outside_points, 3 * outside_objects);  // far more than their areas
}

// Combines an excluded type with a radius, to see that each reason for staying in place keeps its
// own class.
TEST(Scnplot, ExcludedTypesStayInPlace) {
  ScratchDir dir;
  dir.write("EVERY.SC1", every_code_scene(0));
  auto r = dir.run_program(SCNPLOT_PATH, {"EVERY.SC1", "45", "/XN", "/R4"});
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(xml_error(r.out), "");
  // The closing quote is part of the pattern, so excluded has to be the last class: an area marked
  // as outside the radius after it would not be counted.
  EXPECT_EQ(count(r.out, "class=\"point area excluded\""), 1u);       // the navaid object's area
  EXPECT_EQ(count(r.out, "class=\"point reference excluded\""), 3u);  // NDB, VOR, ILS
  EXPECT_GT(count(r.out, "outside-radius"), 0u);
  // The /R switch adds one circle to the picture, however many objects it leaves out.
  EXPECT_EQ(count(r.out, "<circle class=\"radius\""), 1u);
}

// A file without objects is valid input: the exit code is 0 and the output is still well-formed,
// unlike the refusals in the next test, which leave standard output empty.
TEST(Scnplot, EmptyFileStillGivesAPictureThatSaysSo) {
  ScratchDir dir;
  dir.write("EMPTY.SC1", static_file(center(kSceneCenter, kSceneCenter), {}));
  auto r = dir.run_program(SCNPLOT_PATH, {"EMPTY.SC1", "30"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(xml_error(r.out), "");
  EXPECT_NE(r.out.find("No objects to draw"), std::string::npos);
}

// A refusal or failure: nothing on standard output, and on standard error
// scnturn's message and reason lines under scnplot's name, with its code.
TEST(Scnplot, RefusalsAndFailuresGoToStandardErrorOnly) {
  // Each line stops for its own reason: no file, an unknown kind, a dynamic file given half of its
  // center, an angle and a switch value beyond the range of a double, and a file too short. The
  // last one checks that /T and /D do not alter the refusal.
  const std::vector<std::vector<std::string>> lines = {
      {"NONE.SC1", "30"},         {"BAD.SC1", "30"},   {"D.DY1", "30", "/N983040000"}, {"X.SC1", "1e400"},
      {"X.SC1", "30", "/N1e999"}, {"SHORT.SC1", "30"}, {"NONE.SC1", "30", "/T", "/D"}};
  for (const auto& args : lines) {
    // Each program gets its own directory with the same files, so nothing that one run leaves
    // behind can change what the other finds.
    ScratchDir plot_dir, turn_dir;
    for (ScratchDir* d : {&plot_dir, &turn_dir}) {
      Bytes bad = every_code_scene(0);
      // Puts 7 into the kind word, which starts at byte 2, leaving the rest of the scene intact,
      // so the kind is the one thing wrong with the file.
      set_word(bad, 2, 7);
      d->write("BAD.SC1", bad);
      d->write("SHORT.SC1", Bytes(10, 0));
      d->write("D.DY1", every_path_code_scene(0));
      d->write("X.SC1", every_code_scene(0));
    }
    auto plot = plot_dir.run_program(SCNPLOT_PATH, args);
    auto turn = turn_dir.run(args);
    std::string what = ::testing::PrintToString(args);
    // The two runs must agree, and the next line makes sure they agree on a failure and not on
    // success.
    EXPECT_EQ(plot.exit_code, turn.exit_code) << what;
    EXPECT_NE(plot.exit_code, 0) << what;
    EXPECT_EQ(plot.out, "") << what;
    // Takes the last line of scnturn's output with its newline. Searching from size - 2 steps over
    // the final newline, so a title line before the message is dropped. If the message is the sole
    // line, rfind gives npos, and npos + 1 is 0, which keeps the whole text.
    std::string message = turn.out.substr(turn.out.rfind('\n', turn.out.size() - 2) + 1);
    // Changes the program name at the start of the text and after each newline, and puts the
    // newline back through $1. A name in the middle of a line stays.
    std::string reasons = std::regex_replace(turn.err, std::regex("(^|\n)scnturn: "), "$1scnplot: ");
    EXPECT_EQ(plot.err, std::string("scnplot: ").append(message).append(reasons)) << what;
  }
}

// One missing file does not cost the other its map: the static part is complete and well-formed
// while the exit code 1 reports the failure.
TEST(Scnplot, AMissingRelatedDynamicFileLeavesTheStaticMap) {
  ScratchDir dir;
  dir.write("airport.sc1", sample::airport_static());  // and no airport.DY1, in any letter case
  auto r = dir.run_program(SCNPLOT_PATH, {"airport.sc1", "30", "/D"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(xml_error(r.out), "");
  EXPECT_GT(count(r.out, "<g class=\"point "), 10u);
  // 46 is the length of the line with its newline: 9 for the program name, 25 for the message, 11
  // for the file name and 1 for the newline. What follows it is not compared.
  EXPECT_EQ(r.err.substr(0, 46), "scnplot: Can't open scenery file: airport.DY1\n");
  // Runs last, because scnturn writes its output into the same directory.
  EXPECT_EQ(r.exit_code, dir.run({"airport.sc1", "30", "/D"}).exit_code);
}

TEST(Scnplot, UsageHelpAndOptions) {
  ScratchDir dir;
  // scnturn's own usage text, which it prints for an empty command line, is the reference for
  // everything scnplot shows below.
  auto usage = dir.run({});
  // A command line too short gets the usage text on standard error, and what
  // is missing: standard output, the map's, stays empty, and the run is
  // refused, not a map of nothing. Asked for, the usage text is the output.
  const struct {
    std::vector<std::string> args;
    std::string missing;
  } short_lines[] = {
      {{},
       "scnplot: no file and no angle given: the map needs both, as in scnplot AIRPORT.SC1 30 > map.svg\n"},
      {{"--frame=turn", "AIRPORT.SC1"},
       "scnplot: AIRPORT.SC1: no angle given: the map needs one, as in scnplot AIRPORT.SC1 30 > map.svg\n"},
  };
  // scnturn answers a short command line with exit code 0, but scnplot must end with 4, since a
  // redirected map would otherwise be an empty file after an apparent success.
  for (const auto& c : short_lines) {
    auto plain = dir.run_program(SCNPLOT_PATH, c.args);
    EXPECT_EQ(plain.exit_code, 4);
    EXPECT_EQ(plain.out, "");
    EXPECT_EQ(plain.err, usage.out + c.missing);
  }
  EXPECT_EQ(dir.run_program(SCNPLOT_PATH, {"/?"}).out, usage.out);
  auto help = dir.run_program(SCNPLOT_PATH, {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  // The help opens with the usage text and goes on with scnplot's own options, so just the
  // beginning is compared.
  EXPECT_EQ(help.out.substr(0, usage.out.size()), usage.out);
  EXPECT_NE(help.out.find("--frame=turn"), std::string::npos);
  auto unknown = dir.run_program(SCNPLOT_PATH, {"X.SC1", "30", "--frame=round"});
  EXPECT_EQ(unknown.exit_code, 4);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "scnplot: unknown option: --frame=round (scnplot --help lists them)\n");
}

// The frame about the center is the same at every angle, the center in its
// middle: maps of a series lie over each other.
TEST(Scnplot, TheTurnFrameIsTheSameAtEveryAngle) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  // Equal strings fall together in a set, so a single element after five angles means that the
  // frame's attributes were the same text each time.
  std::set<std::string> frames;
  for (const char* angle : {"0", "30", "90", "180", "-45.5"}) {
    auto r = dir.run_program(SCNPLOT_PATH, {"--frame=turn", "AIRPORT.SC1", angle});
    ASSERT_EQ(r.exit_code, 0);
    frames.insert(all(r.out, "(data-x0=\"[^>]*)>")[0]);
    // The cross is read from the map as a pixel position. The drawing area runs from pixel 60 to
    // 960 on each axis, so its middle is 60 + 450 = 510.
    auto cross = pair_of(all(r.out, "<g class=\"center\" data-at=\"([^\"]*)\"")[0]);
    EXPECT_NEAR(cross.first, 60 + 450, 0.01) << angle;
    EXPECT_NEAR(cross.second, 60 + 450, 0.01) << angle;
  }
  EXPECT_EQ(frames.size(), 1u);
  auto given = dir.run_program(SCNPLOT_PATH, {"AIRPORT.SC1", "30", "--frame=16370,16370,16400,16400"});
  Pixels p(given.out);
  // The top left corner joins the lowest East with the highest North, because pixels count
  // downward while North counts upward.
  EXPECT_NEAR(p.x(16370), 60, 0.01);  // the frame's corner at the map's corner
  EXPECT_NEAR(p.y(16400), 60, 0.01);
}

// Builds the expected legend from the markup itself and compares it as a set, over three runs that
// differ in file, angle and switches so that different items appear.
TEST(Scnplot, TheLegendListsExactlyWhatIsDrawn) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  dir.write("AIRPORT.DY1", sample::airport_dynamic());
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"AIRPORT.SC1", "30", "/D"},
                                             {"AIRPORT.SC1", "180", "/R3", "/XP"},
                                             {"AIRPORT.DY1", "15", "/N1073741824", "/E1073741824"}}) {
    auto r = dir.run_program(SCNPLOT_PATH, args);
    ASSERT_EQ(r.exit_code, 0);
    // Kept as a list first: the set made from it would hide a repeated item, which the size check
    // catches.
    std::vector<std::string> listed = all(r.out, "data-item=\"([a-z-]+)\"");
    std::set<std::string> legend(listed.begin(), listed.end());
    EXPECT_EQ(legend.size(), listed.size()) << "an item twice";
    // Starts with the one item that is expected in every legend and has no pattern in the searches
    // below.
    std::set<std::string> drawn{"before"};
    // A type counts as drawn when its group opens directly with a line or a point, so an empty
    // group does not call for a legend entry.
    for (const std::string& type : all(r.out, "<g class=\"object ([a-z]+)\">\n<(?:polyline|g class=\"point)"))
      drawn.insert(type);
    // Pairs a legend item with a piece of markup that proves it is on the map. A new item in the
    // legend needs its pair here, or the comparison below fails.
    const std::pair<const char*, const char*> marks[] = {{"center", "<g class=\"center\""},
                                                         {"radius", "<circle class=\"radius\""},
                                                         {"runway-bars", "class=\"runway-bar"},
                                                         {"headings", "<line class=\"heading\""},
                                                         {"arcs", "<path class=\"arc\""},
                                                         {"in-place", "class=\"in-place\""},
                                                         {"flagged", "class=\"flag\""},
                                                         {"shape-area", "<rect class=\"after\""},
                                                         {"shape-marker", "<path class=\"after\""},
                                                         {"shape-point", "<circle class=\"after\""}};
    for (const auto& [item, mark] : marks) {
      if (r.out.find(mark) != std::string::npos) drawn.insert(item);
    }
    // Equality fails both ways: for an item listed but not drawn and for one drawn but not listed.
    EXPECT_EQ(legend, drawn) << ::testing::PrintToString(args);
  }
}

// Each thing falls on the pixel of the point it stands for: a center with
// North and East apart, a runway at 30 degrees, a road, a beacon, the /R
// circle, which the map holds whole.
TEST(Scnplot, EachThingIsDrawnOnThePixelOfItsPoint) {
  // The two coordinates differ by 10 so that a mix-up of North and East moves things visibly; with
  // equal values it would go unnoticed.
  const double north = 16390, east = 16380;
  Bytes road =
      object({area(16392, 16382), center_point(east + 2, north + 1), delta(1, 0), delta(1, 1), delta(0, 2)});
  // The runway's heading word is 0x1555, which is 5461 of 65536 parts of a circle, or just under
  // 30 degrees.
  Bytes strip = object({area(16389, 16379), runway(east - 1, north - 1, 0x03, 0x1555)});
  Bytes beacon = object({area(16388, 16383), ndb(east + 3, north - 2)});
  ScratchDir dir;
  dir.write("SCENE.SC1", static_file(center(east, north), {section(kNavaid, {beacon}), section(kRoad, {road}),
                                                           section(kRunway, {strip})}));
  auto r = dir.run_program(SCNPLOT_PATH, {"SCENE.SC1", "30", "/R20"});
  ASSERT_EQ(r.exit_code, 0);
  Pixels p(r.out);
  // Two hundredths of a pixel leave room for the rounding of printed coordinates and for little
  // more.
  auto near = [](double a, double b) { return std::fabs(a - b) < 0.02; };
  // The center cross, its two strokes about it, and the circle about it.
  auto cross = pair_of(all(r.out, "<g class=\"center\" data-at=\"([^\"]*)\"")[0]);
  EXPECT_TRUE(near(cross.first, p.x(east)) && near(cross.second, p.y(north)));
  std::string strokes = all(r.out, "<g class=\"center\"[^>]*>(.*?)</g>")[0];
  // Reads x1, y1, x2, y2 of both strokes into one list of eight numbers, relying on that order of
  // the attributes.
  std::vector<std::string> ends = all(strokes, "[xy][12]=\"([-0-9.]+)\"");
  ASSERT_EQ(ends.size(), 8u);
  // Stroke 0 uses entries 0 to 3 and stroke 1 entries 4 to 7. Each must have its midpoint on the
  // center and be 16 pixels long.
  for (size_t line = 0; line < 2; ++line) {
    double x1 = std::stod(ends[4 * line]), y1 = std::stod(ends[4 * line + 1]);
    double x2 = std::stod(ends[4 * line + 2]), y2 = std::stod(ends[4 * line + 3]);
    EXPECT_TRUE(near((x1 + x2) / 2, cross.first) && near((y1 + y2) / 2, cross.second)) << strokes;
    EXPECT_TRUE(near(std::hypot(x2 - x1, y2 - y1), 16)) << strokes;
  }
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      r.out, m, std::regex("<circle class=\"radius\" cx=\"([-0-9.]+)\" cy=\"([-0-9.]+)\" r=\"([-0-9.]+)\"")));
  const double cx = std::stod(m[1]), cy = std::stod(m[2]), radius = std::stod(m[3]);
  EXPECT_TRUE(near(cx, p.x(east)) && near(cy, p.y(north)));
  // The /R value is in FS units, so 20 becomes 20 times the scale in pixels.
  EXPECT_TRUE(near(radius, 20 * p.ppf));
  // Left and top edges against the near side of the drawing area, then right and bottom against
  // the far side, with a hundredth of a pixel for rounding.
  for (double edge : {cx - radius, cy - radius}) EXPECT_GE(edge, 60 - 0.01);
  for (double edge : {cx + radius, cy + radius}) EXPECT_LE(edge, 960 + 0.01);
  // The beacon's diamond after the turn about its point, its square before.
  std::string navaid = all(r.out, "(<g class=\"point reference\" data-code=\"05\".*?</g>)")[0];
  auto beacon_after = pair_of(all(navaid, "data-after=\"([^\"]*)\"")[0]);
  // The path starts at the top of the diamond, so its middle lies 4 pixels below the start: from
  // 100,100 the corners are 104,104, then 100,108, then 96,104, around 100,104. That is why 4 is
  // added to the second number below.
  auto diamond =
      pair_of(all(navaid, "<path class=\"after\" d=\"M([-0-9.]+,[-0-9.]+) l4,4 l-4,4 l-4,-4 z\"")[0]);
  EXPECT_TRUE(near(diamond.first, p.x(beacon_after.first)) &&
              near(diamond.second + 4, p.y(beacon_after.second)))
      << navaid;
  // The runway: each bar through its point, along its heading (North up).
  std::vector<std::string> points =
      all(r.out, "<g class=\"point reference\" data-code=\"50\" (data-before=\"[^>]*)>");
  ASSERT_EQ(points.size(), 1u);
  auto before = pair_of(all(points[0], "data-before=\"([^\"]*)\"")[0]);
  auto after = pair_of(all(points[0], "data-after=\"([^\"]*)\"")[0]);
  // Turns the heading word into degrees: 5461 * 360 / 65536 is about 29.998.
  const double heading_before = 0x1555 * 360.0 / 65536;
  for (int turned = 0; turned < 2; ++turned) {
    ASSERT_TRUE(std::regex_search(
        r.out, m,
        std::regex(std::string("class=\"runway-bar ") + (turned ? "after" : "before") +
                   "\" x1=\"([-0-9.]+)\" y1=\"([-0-9.]+)\" x2=\"([-0-9.]+)\" y2=\"([-0-9.]+)\"")));
    double x1 = std::stod(m[1]), y1 = std::stod(m[2]), x2 = std::stod(m[3]), y2 = std::stod(m[4]);
    auto at = turned ? after : before;
    // A bar is centered on its runway's point, so the mean of its ends must fall on the point's
    // pixel, before and after alike.
    EXPECT_TRUE(near((x1 + x2) / 2, p.x(at.first)) && near((y1 + y2) / 2, p.y(at.second))) << turned;
    double rad = (heading_before + (turned ? 30 : 0)) * 3.14159265358979323846 / 180;
    // The bar is 48 pixels long, so dividing by 48 leaves the sine and cosine of the heading,
    // counted clockwise from North. At 30 degrees the bar spans 24 pixels across and about 41.6
    // up; after the turn, at 60 degrees, about 41.6 across and 24 up. The cosine is negated
    // because y runs down.
    EXPECT_NEAR((x2 - x1) / 48, std::sin(rad), 1e-3) << turned;
    EXPECT_NEAR((y2 - y1) / 48, -std::cos(rad), 1e-3) << turned;
  }
  // The road: each vertex of its line, before and after, on its point.
  size_t road_at = r.out.find("<g class=\"object road\">");
  ASSERT_NE(road_at, std::string::npos);
  // Cuts the road's group out of the map, up to the start of the next object, so that points of
  // the beacon and the runway stay out of the lists.
  std::string road_svg = r.out.substr(road_at, r.out.find("</g>\n<g class=\"object", road_at + 1) - road_at);
  std::vector<std::string> befores = all(
      road_svg, "<g class=\"point (?:reference|delta)\" data-code=\"[0-9A-F]+\" data-before=\"([^\"]*)\"");
  // Skips over the earlier attributes to reach data-after. The area is left out of both lists
  // because it is no vertex of the line.
  std::vector<std::string> afters =
      all(road_svg, "<g class=\"point (?:reference|delta)\"[^>]* data-after=\"([^\"]*)\"");
  // One reference point and three deltas make four vertices.
  ASSERT_EQ(befores.size(), 4u);
  for (int turned = 0; turned < 2; ++turned) {
    std::string line = all(road_svg, std::string("<polyline class=\"shape ") + (turned ? "after" : "before") +
                                         "\"[^>]* points=\"([^\"]*)\"")[0];
    std::vector<std::string> vertices = all(line, "([-0-9.]+,[-0-9.]+)");
    ASSERT_EQ(vertices.size(), 4u);
    // The vertices follow the order of the points in the file, so the i-th of one belongs to the
    // i-th of the other.
    for (size_t i = 0; i < 4; ++i) {
      auto v = pair_of(vertices[i]);
      auto at = pair_of(turned ? afters[i] : befores[i]);
      EXPECT_TRUE(near(v.first, p.x(at.first)) && near(v.second, p.y(at.second))) << turned << " " << i;
    }
  }
}

// The largest file whose table entries share one path: its points are drawn
// once, within the bounds that hold for any file.
TEST(Scnplot, ASharedPathIsDrawnOnceWithinBounds) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' shadow memory needs a large address space";
#else
  ScratchDir dir;
  Bytes file = shared_path_scene();
  dir.write("SHARED.DY1", file);
  // Limits the address space to 200000 KiB, so a map whose memory grows with every repeated walk
  // fails to finish. With an emulator set no limit is given, as it would bind the emulator too.
  std::string limit = SCNTURN_EMULATOR[0] != '\0' ? "" : "ulimit -v 200000;";
  auto r = dir.run_program(SCNPLOT_PATH, {"SHARED.DY1", "30", "/N1073741824", "/E1073741824"}, limit);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(xml_error(r.out), "");
  // 20 MiB, or 20971520 bytes.
  EXPECT_LT(r.out.size(), 20u << 20);
  // Works the number of locations out of the file size: 12 bytes of header, 48 for each table
  // entry and 21 for each location. With 2 entries and 3 locations the file has 12 + 96 + 63 = 171
  // bytes, and (171 - 108) / 21 gives 3. The division drops a tail shorter than a location.
  size_t locations = (file.size() - 12 - 48 * kSharedPathEntries) / 21;
  EXPECT_EQ(count(r.out, "<g class=\"point location"), locations);
  EXPECT_NE(r.out.find(std::to_string(kSharedPathEntries - 1) + " repeated walks drawn once"),
            std::string::npos);
  // The entries share the path's label as well, so it must not be stacked in the same place again.
  EXPECT_EQ(count(r.out, ">SHARED PATH</text>"), 1u);
#endif
}

// The map is not written to a terminal; the line on standard error says how
// to redirect it.
TEST(Scnplot, TheMapIsNotWrittenToATerminal) {
  // Skips with the helper's reason where no pseudo-terminal can be had.
  if (std::string why = testing_support::pseudo_terminal_missing(); !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  auto r = dir.run_to(testing_support::Output::kTerminal, {"AIRPORT.SC1", "30"}, SCNPLOT_PATH);
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      r.err,
      "scnplot: the map is not written to a terminal: redirect it to a file, as in scnplot AIRPORT.SC1 30 > "
      "map.svg\n");
  // The refusal is for the map alone; help asked for on a terminal is printed there.
  auto help = dir.run_to(testing_support::Output::kTerminal, {"--help"}, SCNPLOT_PATH);
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("--frame=turn"), std::string::npos);
}

// The title names what changes the map; a sine or cosine that shows as zero
// shows without a sign.
TEST(Scnplot, TheTitleNamesTheSwitchesAndTheFrame) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  dir.write("AIRPORT.DY1", sample::airport_dynamic());
  const struct {
    std::vector<std::string> args;
    // The whole expected title. The second case shows how switches are rewritten: /xrv comes out
    // as /XVR, in capitals and in a fixed order, and /D appears as the name of the related file.
    const char* title;
  } cases[] = {
      {{"AIRPORT.SC1", "30"}, "AIRPORT.SC1 turned by 30.0000 degrees; frame fit"},
      {{"AIRPORT.SC1", "180", "/D", "/xrv", "/R2.5", "--frame=turn"},
       "AIRPORT.SC1 turned by 180.0000 degrees with AIRPORT.DY1; /R2.5 /XVR; frame turn"},
      {{"AIRPORT.SC1", "90", "--frame=16370,16370,16400,16400.5"},
       "AIRPORT.SC1 turned by 90.0000 degrees; frame 16370,16370,16400,16400.5"},
  };
  for (const auto& c : cases) {
    auto r = dir.run_program(SCNPLOT_PATH, c.args);
    ASSERT_EQ(r.exit_code, 0) << c.title;
    // The end tag is part of the search, so a title with anything added after the expected text
    // fails.
    EXPECT_NE(r.out.find(std::string("font-size=\"14\">") + c.title + "</text>"), std::string::npos)
        << c.title;
  }
  // The sine of 180 degrees computed from a rounded pi is not exactly zero but about 1e-16, and a
  // tiny negative value printed to five places would read -0.00000.
  auto half = dir.run_program(SCNPLOT_PATH, {"AIRPORT.SC1", "180"});
  EXPECT_NE(half.out.find("(sin 0.00000, cos -1.00000)"), std::string::npos);
}

}  // namespace
