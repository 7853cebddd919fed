#include "fit/survey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "image/format.h"

namespace scnturn {
namespace {

PointEvent at(PointKind kind, double east_fs, double north_fs, uint16_t object_start = 0x22) {
  PointEvent e{kind};
  e.code = 0x05;
  e.object_type = kNavaid;
  e.object_start = object_start;
  e.object_end = static_cast<uint16_t>(object_start + 20);
  e.east_before = east_fs * kInternalPerFs;
  e.north_before = north_fs * kInternalPerFs;
  return e;
}

// The farthest reference left to turn: from the walk's center as it goes,
// or from any center later where the references are kept.
TEST(Survey, TheFarthestReferenceFromTheCenterKnownThenOrLater) {
  PointEvent skipped = at(PointKind::kReference, 500, 0);
  skipped.skip = Skip::kRadius;
  const std::vector<std::vector<PointEvent>> files{
      {at(PointKind::kReference, 3, 4), at(PointKind::kArea, 90, 0), skipped},
      {at(PointKind::kReference, -6, 8), at(PointKind::kDelta, 70, 0)}};
  EXPECT_EQ(survey_of(files, {}).farthest, 10 * kInternalPerFs);  // about (0, 0)
  const StoredSurvey kept = survey_of(files, {}, true);
  EXPECT_EQ(kept.references.size(), 2u);
  EXPECT_EQ(farthest_from(kept, 3 * kInternalPerFs, 4 * kInternalPerFs),
            std::hypot(9.0, 4.0) * kInternalPerFs);
}

// A snapped point's object is counted among its own file's objects of its
// type, whichever files the walks met before it.
TEST(Survey, AnObjectIsCountedInItsOwnFile) {
  const std::vector<std::vector<PointEvent>> files{
      {at(PointKind::kReference, 1, 1, 0x22), at(PointKind::kReference, 2, 1, 0x40)},
      {at(PointKind::kReference, 3, 1, 0x60), at(PointKind::kReference, 9, 1, 0x80)}};
  const StoredSurvey s = survey_of(files, {{9.1, 1}, {2, 1.2}});
  ASSERT_TRUE(s.snaps[0].found);
  EXPECT_EQ(s.snaps[0].at.file, 1u);
  EXPECT_EQ(s.snaps[0].at.event, 1u);
  EXPECT_EQ(s.snaps[0].object_number, 2u);
  EXPECT_EQ(s.snaps[1].object_number, 2u);
  EXPECT_EQ(point_constraint("9.1,1:0,0", {9.1, 1}, {0, 0}, s.snaps[0]).snapped_to,
            "navaid 2, record 0x05 of the object at 0x0080 of ");
}

// The nearest stored position however far, the first met of a tie, files
// joined in their order; and a walk's events picked by their numbers.
TEST(Survey, TheNearestAnywhereAndTheEventsPicked) {
  const std::vector<FitPosition> wanted{{100, 0}, {0, 0}};
  std::vector<Nearest> all(wanted.size());
  const std::vector<std::vector<PointEvent>> files{
      {at(PointKind::kText, 100, 0), at(PointKind::kReference, 0, 30)}, {at(PointKind::kReference, 30, 0)}};
  for (const std::vector<PointEvent>& file : files) {
    NearestWalk walk;
    walk.at = &wanted;
    start_file(walk);
    Observer o = observer_of(walk);
    for (const PointEvent& e : file) o.point(o.user, e);
    join_nearest(all, walk.best);
  }
  ASSERT_TRUE(all[0].found);
  EXPECT_EQ(all[0].at.east, 30);  // a text is no position
  EXPECT_EQ(all[0].distance, 70);
  EXPECT_EQ(all[1].at.north, 30);  // the first of two 30 away

  const uint32_t numbers[] = {1, 1, 3, 9};
  PickWalk pick;
  start_file(pick, numbers, 4);
  Observer o = observer_of(pick);
  for (int i = 0; i < 5; ++i) o.point(o.user, at(PointKind::kReference, i, 0));
  ASSERT_EQ(pick.picked.size(), 4u);
  EXPECT_EQ(pick.picked[1].east_before, 1 * kInternalPerFs);
  EXPECT_EQ(pick.picked[2].east_before, 3 * kInternalPerFs);
  EXPECT_EQ(pick.picked[3].east_before, 0);  // beyond the walk: none met
}

}  // namespace
}  // namespace scnturn
