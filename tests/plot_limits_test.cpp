// scnplot at its limits: thinning, names, the panel's rows, arcs, labels,
// shared paths and memory.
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
using testing_support::ScratchDir;
using testing_support::xml_error;

// Past 15,000 points the map draws 1 in every few, evenly, and says so.
TEST(Scnplot, ThinningKeepsAtMostItsLimitOfPoints) {
  std::vector<Bytes> records{area(16384, 16384), center_point(kSceneCenter, kSceneCenter)};
  for (int i = 0; i < 12400; ++i) {
    int row = i / 200, column = i % 200;  // a grid of points, 200 a row
    records.push_back(delta(column * 0.05 - 5, row * 0.1 - 3));
  }
  Bytes sc1 = static_file(center(kSceneCenter, kSceneCenter), {section(kLine, {object(records)})});
  Bytes path;
  path = initial_location(kSceneCenter, kSceneCenter, 0);
  for (int i = 0; i < 2890; ++i) {
    int row = i / 50, column = i % 50;
    Bytes next = next_location(kSceneCenter + column * 0.1, kSceneCenter + row * 0.1, 0);
    path.insert(path.end(), next.begin(), next.end());
  }
  Bytes end = end_of_pattern();
  path.insert(path.end(), end.begin(), end.end());
  Bytes dy1 = dynamic_file({{1, "CAR", path}});
  ASSERT_LE(sc1.size(), 65500u);
  ASSERT_LE(dy1.size(), 65500u);
  ScratchDir dir;
  dir.write("MANY.SC1", sc1);
  dir.write("MANY.DY1", dy1);
  auto r = dir.run_program(SCNPLOT_PATH, {"MANY.SC1", "30", "/D"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  size_t points = 2 + 12400 + 2891;
  EXPECT_NE(r.out.find("; showing 1 point in 2 of " + std::to_string(points)), std::string::npos);
  EXPECT_EQ(count(r.out, "<g class=\"point "), (points + 1) / 2);  // none is flagged
  EXPECT_EQ(count(r.out, " flagged\""), 0u);
}

// A name's control bytes, DEL among them, are drawn as '?'.
TEST(Scnplot, ControlBytesOfANameAreDrawnAsQuestionMarks) {
  ScratchDir dir;
  dir.write("CARS.DY1",
            dynamic_file({{1,
                           "CAR\x7f"
                           "X\x01",
                           join({initial_location(kSceneCenter, kSceneCenter, 0), end_of_pattern()})}}));
  auto r = dir.run_program(SCNPLOT_PATH, {"CARS.DY1", "30", "/N1073741824", "/E1073741824"});
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(count(r.out, ">CAR?X?</text>"), 1u);
  EXPECT_EQ(xml_error(r.out), "");
}

// The panel lists every moving object's headings under its name, in rows
// that stay inside the picture, however many there are.
TEST(Scnplot, ThePanelListsEveryMovingObjectsHeadings) {
  std::vector<MovingObject> objects;
  for (int i = 0; i < 10; ++i) {
    auto heading = static_cast<uint16_t>(i * 0x400);  // 5.625 degrees apart
    objects.push_back(
        {1, "CAR " + std::to_string(i),
         join({initial_location(kSceneCenter + i, kSceneCenter, heading),
               next_location(kSceneCenter + i, kSceneCenter + 1, heading + 0x4000), end_of_pattern()})});
  }
  Bytes long_path = initial_location(kSceneCenter, kSceneCenter, 0);
  for (int i = 1; i <= 40; ++i)
    long_path = join({long_path, next_location(kSceneCenter, kSceneCenter + i, 0x2000)});
  objects.push_back({1, "", join({long_path, end_of_pattern()})});
  ScratchDir dir;
  dir.write("CARS.DY1", dynamic_file(objects));
  auto r = dir.run_program(SCNPLOT_PATH, {"CARS.DY1", "30", "/N1073741824", "/E1073741824"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> rows = all(r.out, "<text class=\"heading-row\"[^>]*>([^<]*)</text>");
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0], "Moving objects, each heading before -&gt; after, degrees:");
  // Each heading after the turn as the turned file stores it: 30 degrees is
  // the word 5461, which reads 29.998.
  EXPECT_EQ(rows[1], "CAR 0: 0.000 -&gt; 29.998, 90.000 -&gt; 119.998");
  EXPECT_EQ(rows[10], "CAR 9: 50.625 -&gt; 80.623, 140.625 -&gt; 170.623");
  EXPECT_EQ(rows[11].rfind("Moving object 11: 0.000 -&gt; 29.998, 45.000 -&gt; 74.998, ", 0), 0u) << rows[11];
  size_t changes = 0;
  for (const std::string& row : rows) changes += count(row, " -&gt; ");
  EXPECT_EQ(changes, 1 + 10 * 2 + 41);  // the title's own and every heading's
  const double width = std::stod(all(r.out, "<svg [^>]*width=\"([0-9]+)\"")[0]);
  for (const std::string& row : rows) {
    size_t shown = row.size() - 3 * count(row, "&gt;");
    EXPECT_LE(60 + 7.0 * static_cast<double>(shown), width) << row;
  }
  EXPECT_EQ(xml_error(r.out), "");
}

// A frame must have its South below its North and its West below its East.
TEST(Scnplot, AFrameTurnedInsideOutIsRefused) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  for (const char* frame : {"--frame=16400,16370,16370,16400", "--frame=16370,16400,16400,16370",
                            "--frame=16370,16370,16370,16400", "--frame=16370,16370,16400,16370"}) {
    auto r = dir.run_program(SCNPLOT_PATH, {"AIRPORT.SC1", "30", frame});
    EXPECT_EQ(r.exit_code, 4) << frame;
    EXPECT_EQ(r.out, "") << frame;
  }
}

// Arcs are drawn by default for turns of up to a quarter turn either way,
// exactly 90 degrees included.
TEST(Scnplot, ArcsUpToAQuarterTurnInclusive) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  const struct {
    const char* angle;
    bool arcs;
  } cases[] = {{"90", true},      {"-90", true},      {"450", true},
               {"90.001", false}, {"-90.001", false}, {"270", true}};
  for (const auto& c : cases) {
    auto r = dir.run_program(SCNPLOT_PATH, {"AIRPORT.SC1", c.angle});
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(count(r.out, "<path class=\"arc\"") > 0, c.arcs) << c.angle;
  }
}

// At every angle the labels of the sample stand clear of each other, of the
// runway bars and of the center, inside the picture: by the boxes the map
// places them in.
TEST(Scnplot, LabelsOverlapNothingAtAnyAngle) {
  struct Box {
    double x0, y0, x1, y1;
    bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  };
  auto numbers = [](const std::string& text) {
    std::vector<double> v;
    for (const std::string& n : all(text, "(-?[0-9.]+)")) v.push_back(std::stod(n));
    return v;
  };
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  dir.write("AIRPORT.DY1", sample::airport_dynamic());
  for (int angle = 0; angle < 360; angle += 15) {
    auto r = dir.run_program(SCNPLOT_PATH, {"AIRPORT.SC1", std::to_string(angle), "/D"});
    ASSERT_EQ(r.exit_code, 0);
    std::vector<Box> labels, others;
    for (const std::string& b : all(r.out, "data-box=\"([^\"]*)\"")) {
      std::vector<double> v = numbers(b);
      labels.push_back({v[0], v[1], v[2], v[3]});
    }
    for (const std::string& l : all(r.out, "<line class=\"runway-bar after\" ([^/]*)/>")) {
      std::vector<double> v = numbers(l);  // x1 y1 x2 y2, then the stroke's width
      others.push_back({std::min(v[0], v[2]) - 3, std::min(v[1], v[3]) - 3, std::max(v[0], v[2]) + 3,
                        std::max(v[1], v[3]) + 3});
    }
    for (const std::string& c : all(r.out, "class=\"center\" data-at=\"([^\"]*)\"")) {
      std::vector<double> v = numbers(c);
      others.push_back({v[0] - 9, v[1] - 9, v[0] + 9, v[1] + 9});
    }
    std::vector<double> size = numbers(all(r.out, "<svg [^>]*width=\"([0-9.]+\" height=\"[0-9.]+)\"")[0]);
    ASSERT_EQ(labels.size(), 6u) << angle;
    for (size_t i = 0; i < labels.size(); ++i) {
      const Box& a = labels[i];
      EXPECT_TRUE(a.x0 >= 0 && a.y0 >= 0 && a.x1 <= size[0] && a.y1 <= size[1])
          << "label " << i << " at " << angle;
      for (size_t j = i + 1; j < labels.size(); ++j)
        EXPECT_FALSE(a.overlaps(labels[j])) << i << ", " << j << " at " << angle;
      for (const Box& o : others)
        EXPECT_FALSE(a.overlaps(o)) << "label " << i << " on a bar or the center at " << angle;
    }
  }
}

// Two table entries that share a path turn it twice, as scnturn writes it:
// the map draws the path once, where the output file holds it.
TEST(Scnplot, ASharedPathIsDrawnWhereScnturnWritesIt) {
  ScratchDir dir;
  dir.write("TWO.DY1", shared_path_scene(2));
  const std::vector<std::string> center_args{"/N1073741824", "/E1073741824"};
  std::vector<std::string> turn{"TWO.DY1", "30"}, read_back{"TWO@.DY1", "0", "/T"};
  turn.insert(turn.end(), center_args.begin(), center_args.end());
  read_back.insert(read_back.end(), center_args.begin(), center_args.end());
  ASSERT_EQ(dir.run(turn).exit_code, 0);
  // The output's positions, as a run at 0 degrees lists them before it turns them.
  auto listed = dir.run(read_back);
  ASSERT_EQ(listed.exit_code, 0);
  std::vector<std::string> stored = all(listed.out, "Original: \\(([-0-9.]+,[-0-9.]+)\\)");
  std::set<std::string> written(stored.begin(), stored.end());
  ASSERT_GT(written.size(), 100u);
  auto plot = dir.run_program(SCNPLOT_PATH, turn);
  ASSERT_EQ(plot.exit_code, 0);
  std::vector<std::string> after =
      all(plot.out, "<g class=\"point location[^\"]*\"[^>]*data-after=\"([^\"]*)\"");
  ASSERT_GT(after.size(), 100u);
  std::set<std::string> drawn(after.begin(), after.end());
  EXPECT_EQ(drawn, written);
}

// Out of memory, scnplot ends as for a file too large to hold, with nothing
// on standard output: never a crash, never part of a map.
TEST(Scnplot, OutOfMemoryEndsWithSixAndNoPartOfAMap) {
#if defined(__SANITIZE_ADDRESS__) || defined(_WIN32)
  GTEST_SKIP() << "the sanitizers' shadow memory needs a large address space; Windows has no ulimit";
#else
  if (SCNTURN_EMULATOR[0] != '\0') GTEST_SKIP() << "under an emulator the limit falls on the emulator";
  ScratchDir dir;
  dir.write("OVERLAP.DY1", overlapping_paths_scene());  // its map needs the most memory
  bool refused = false, drawn = false;
  for (int limit = 8000; limit <= 120000; limit += 4000) {
    auto r = dir.run_program(SCNPLOT_PATH, {"OVERLAP.DY1", "30", "/N1073741824", "/E1073741824"},
                             "ulimit -v " + std::to_string(limit) + ";");
    if (r.exit_code == 6) {
      refused = true;
      EXPECT_EQ(r.out, "") << limit;
      EXPECT_EQ(r.err, "scnplot: out of memory: the map of this file cannot be made here\n") << limit;
    } else {
      EXPECT_EQ(r.exit_code, 0) << limit << ": " << r.err;
      EXPECT_EQ(xml_error(r.out), "") << limit;
      drawn = true;
    }
  }
  EXPECT_TRUE(refused && drawn) << "the limits should reach both ends";
#endif
}

}  // namespace
