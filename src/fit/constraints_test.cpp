#include "fit/constraints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fit/survey.h"
#include "image/format.h"

namespace scnturn {
namespace {

PointEvent at(PointKind kind, double east_fs, double north_fs, uint16_t object_start, uint8_t code = 0x05,
              uint16_t type = kNavaid) {
  PointEvent e{kind};
  e.code = code;
  e.object_type = type;
  e.object_start = object_start;
  e.object_end = static_cast<uint16_t>(object_start + 20);
  e.east_before = east_fs * kInternalPerFs;
  e.north_before = north_fs * kInternalPerFs;
  return e;
}

// A wanted position snaps to the nearest stored one within half an FS unit;
// at one distance to the first, unless that is an area record and a finer
// one lies there too.
TEST(Constraints, APointSnapsToTheNearestStoredPosition) {
  const std::vector<std::vector<PointEvent>> surveys{
      {at(PointKind::kObjectStart, 0, 0, 0x22), at(PointKind::kReference, 100, 200, 0x22),
       at(PointKind::kArea, 101, 200, 0x40, 0x3E), at(PointKind::kReference, 101, 200, 0x40),
       at(PointKind::kReference, 102, 200, 0x60), at(PointKind::kArea, 102, 200, 0x80, 0x3E)},
      {at(PointKind::kDelta, 103.25, 200, 0x22, 0x40, kRoad), at(PointKind::kHeading, 104, 200, 0x40, 0x50)},
  };
  const struct {
    FitPosition from;
    bool snapped;
    size_t file, event;
    const char* said;
  } cases[] = {
      {{100.2, 200.1}, true, 0, 1, "navaid 1, record 0x05 of the object at 0x0022 of "},
      {{101.1, 200}, true, 0, 3, "navaid 2, record 0x05 of the object at 0x0040 of "},  // finer than the area
      {{102, 200.2}, true, 0, 4, "navaid 3, record 0x05 of the object at 0x0060 of "},  // the first of a tie
      {{103.5, 200}, true, 1, 0, "road 1, record 0x40 of the object at 0x0022 of "},
      {{104, 200}, false, 0, 0, ""},      // a heading is no position
      {{100.5, 200.1}, false, 0, 0, ""},  // just past half an FS unit
  };
  std::vector<FitPosition> points;
  for (const auto& c : cases) points.push_back(c.from);
  // Surveyed together, as one run's points are.
  const StoredSurvey survey = survey_of(surveys, points);
  for (size_t i = 0; i < points.size(); ++i) {
    const auto& c = cases[i];
    Constraint k = point_constraint("text", c.from, {1, 2}, survey.snaps[i]);
    EXPECT_EQ(k.snapped, c.snapped) << c.from.east;
    if (!c.snapped) {
      EXPECT_EQ(k.from.east, c.from.east);
      continue;
    }
    EXPECT_EQ(k.at.file, c.file) << c.from.east;
    EXPECT_EQ(k.at.event, c.event) << c.from.east;
    EXPECT_EQ(k.snapped_to, c.said);
    EXPECT_EQ(k.want.north, 2);
  }
}

// Of two positions alike, in one file or in two files alike, the first met.
TEST(Constraints, OfPositionsAlikeTheFirstMet) {
  const std::vector<PointEvent> file{at(PointKind::kReference, 10, 10, 0x22),
                                     at(PointKind::kReference, 10, 10, 0x40)};
  Constraint k = point_constraint("text", {10.1, 10}, {1, 2}, survey_of({file, file}, {{10.1, 10}}).snaps[0]);
  ASSERT_TRUE(k.snapped);
  EXPECT_EQ(k.at.file, 0u);
  EXPECT_EQ(k.at.event, 0u);
}

// The grid finds what a scan of every stored position finds: the nearest
// within half an FS unit, the first met of a tie, across cell edges, for
// many points surveyed at once, some of them near one another.
TEST(Constraints, TheGridSnapsAsAScanOfEveryPositionDoes) {
  std::vector<std::vector<PointEvent>> surveys(3);
  uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>(seed >> 8 & 0xFFF) / 256.0;  // 0 to 16 FS units, in 1/256ths
  };
  for (std::vector<PointEvent>& s : surveys)
    for (int i = 0; i < 300; ++i) s.push_back(at(PointKind::kReference, 1000 + next(), 2000 + next(), 0x22));
  std::vector<FitPosition> points;
  points.reserve(2000);
  for (int i = 0; i < 2000; ++i) points.push_back({1000 + next(), 2000 + next()});
  const StoredSurvey survey = survey_of(surveys, points);
  for (size_t i = 0; i < points.size(); ++i) {
    const FitPosition p = points[i];
    // The scan: every position, the first met at the least distance.
    bool snapped = false;
    Where best_at;
    double best = kSnapDistance * kSnapDistance;
    for (size_t f = 0; f < surveys.size(); ++f) {
      for (size_t e = 0; e < surveys[f].size(); ++e) {
        double de = surveys[f][e].east_before / kInternalPerFs - p.east;
        double dn = surveys[f][e].north_before / kInternalPerFs - p.north;
        if (de * de + dn * dn < best || (!snapped && de * de + dn * dn == best)) {
          best = de * de + dn * dn;
          snapped = true;
          best_at = {f, e};
        }
      }
    }
    Constraint k = point_constraint("t", p, p, survey.snaps[i]);
    ASSERT_EQ(k.snapped, snapped) << p.east << "," << p.north;
    if (snapped) {
      EXPECT_EQ(k.at.file, best_at.file);
      EXPECT_EQ(k.at.event, best_at.event);
    }
  }
}

// Every stored runway the number names, by either end, is one constraint,
// its heading as the listing prints it and its turn to three decimals or
// more.
TEST(Constraints, ARunwayIsEveryStoredRunwayOfItsNumber) {
  auto runway = [](int designation, double heading) {
    PointEvent e = at(PointKind::kHeading, 0, 0, 0x30, 0x50, kRunway);
    e.designation_before = designation;
    e.heading_before = heading;
    return e;
  };
  const std::vector<MetEvent> surveys =
      survey_of({{runway(0x13, 126.5624), runway(0x31, 306.5624)}, {runway(0x13, 126.5626)}}, {}).runways;
  std::vector<Constraint> found = runway_constraints("13:156.5", 13, 156.5, 1, surveys);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].from_heading, 126.562);
  EXPECT_EQ(found[2].from_heading, 126.563);
  EXPECT_EQ(found[2].at.file, 1u);
  EXPECT_EQ(found[0].decimals, 3);
  // The stored 31 by its other end: its own end wanted the other way.
  EXPECT_EQ(found[1].number, 31);
  EXPECT_EQ(found[1].number_given, 13);
  EXPECT_TRUE(found[1].other_end);
  EXPECT_FALSE(found[0].other_end);
  EXPECT_EQ(found[1].from_heading, 306.562);
  EXPECT_DOUBLE_EQ(found[1].want_heading, 336.5);
  EXPECT_DOUBLE_EQ(runway_constraints("31:-90", 31, -90, 0, surveys)[0].want_heading, 90);
  EXPECT_EQ(runway_constraints("13:1.12345", 13, 1.12345, 5, surveys)[0].decimals, 5);
  EXPECT_TRUE(runway_constraints("22:1", 22, 1, 0, surveys).empty());
  // A moving object's heading holds no number (-1), which is not 05.
  EXPECT_TRUE(runway_constraints("5:100", 5, 100, 0, survey_of({{runway(-1, 100)}}, {}).runways).empty());
  EXPECT_EQ(bcd_number(0x36), 36);
}

}  // namespace
}  // namespace scnturn
