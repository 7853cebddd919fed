#include "fit/turn_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace scnturn {
namespace {

TEST(TurnFit, AngleOfAgreesWithTheLibraryInEveryQuadrant) {
  for (double y : {0.0, 1e-9, 0.3, 1.0, 2.5, 1e6, -0.3, -1.0, -7.0})
    for (double x : {1e-9, 0.3, 1.0, 4.0, -0.3, -1.0, -9.0}) {
      EXPECT_NEAR(angle_of(y, x), std::atan2(y, x) * 180 / 3.141592653589793, 1e-12) << y << ", " << x;
    }
  EXPECT_EQ(angle_of(0, -1), 180.0);
  EXPECT_EQ(angle_of(1, 0), 90.0);
  EXPECT_EQ(half_turn_range(-180), 180.0);
  EXPECT_EQ(half_turn_range(540.5), 180.5 - 360);
}

std::vector<PointWanted> turned_points(FitPosition center, double degrees) {
  std::vector<PointWanted> points;
  for (FitPosition at : {FitPosition{16390, 16380}, {16370.5, 16401}, {16385, 16385.25}, {16400, 16360}})
    points.push_back({at, turned(at, center, degrees)});
  return points;
}

TEST(TurnFit, AKnownTurnIsFoundAboutItsCenterAndWithTheCenterFree) {
  for (double degrees : {30.0, -45.2, 179.9, 0.5, -120.0}) {
    FitPosition center{16384.25, 16379.5};
    std::vector<PointWanted> points = turned_points(center, degrees);
    TurnFit about = fit_turn_about(center, points, {});
    ASSERT_EQ(about.refusal, FitRefusal::kNone);
    EXPECT_NEAR(about.degrees, degrees, 1e-9);
    TurnFit free = fit_turn_and_center(points, {});
    ASSERT_EQ(free.refusal, FitRefusal::kNone);
    EXPECT_NEAR(free.degrees, degrees, 1e-9);
    EXPECT_NEAR(free.center.east, center.east, 1e-6);
    EXPECT_NEAR(free.center.north, center.north, 1e-6);
  }
}

TEST(TurnFit, RunwaysAloneGiveTheirMeanTurnAndWeighAsAPoint) {
  TurnFit fit = fit_turn_about({16384, 16384}, {}, {{126.5625, 156.5625}, {42.1875, 72.1875}});
  EXPECT_NEAR(fit.degrees, 30, 1e-12);
  EXPECT_NEAR(fit_turn_about({0, 0}, {}, {{350, 10}, {10, 40}}).degrees, 25, 1e-12);  // across North
  // A point 2 FS units out turned by 10 degrees and a runway turned by 20:
  // weighed alike, the fit falls halfway.
  FitPosition center{100, 100}, at{102, 100};
  TurnFit both = fit_turn_about(center, {{at, turned(at, center, 10)}}, {{0, 20}});
  EXPECT_DOUBLE_EQ(both.runway_weight, 4.0);
  EXPECT_NEAR(both.degrees, 15, 1e-12);
}

TEST(TurnFit, WhatNoTurnGivesIsRefused) {
  FitPosition center{16384, 16384};
  EXPECT_EQ(fit_turn_about(center, {}, {}).refusal, FitRefusal::kTooFew);
  EXPECT_EQ(fit_turn_and_center({{{1, 1}, {2, 2}}}, {}).refusal, FitRefusal::kTooFew);
  // Twice as far from the center.
  std::vector<PointWanted> scaled{{{16386, 16384}, {16388, 16384}}, {{16384, 16390}, {16384, 16396}}};
  EXPECT_EQ(fit_turn_about(center, scaled, {}).refusal, FitRefusal::kScale);
  EXPECT_EQ(fit_turn_and_center(scaled, {}).refusal, FitRefusal::kScale);
  // The same move for every point: a shift.
  std::vector<PointWanted> shifted{{{16386, 16384}, {16387, 16384.5}}, {{16384, 16390}, {16385, 16390.5}}};
  EXPECT_EQ(fit_turn_and_center(shifted, {}).refusal, FitRefusal::kShift);
  // A small turn with a large shift: its center lies outside the format's range.
  std::vector<PointWanted> drifted = turned_points({-40000, 16384}, 0.01);
  EXPECT_EQ(fit_turn_and_center(drifted, {}).refusal, FitRefusal::kShift);
}

// The fit's boundaries, each a case a user meets at its edge.
TEST(TurnFit, TheEdgesOfTheFitFallWhereTheyShould) {
  // Runways asking for a half turn from either side: 180, never -180.
  EXPECT_EQ(angle_of(-1e-300, -1), 180.0);
  TurnFit half = fit_turn_about({0, 0}, {}, {{1, 181, -1}, {2, 182.00000000000003, -1}});
  EXPECT_EQ(half.degrees, 180.0);
  // Half an internal unit rounds away from zero, as the center is written.
  EXPECT_EQ(nearest_whole(0.5), 1.0);
  EXPECT_EQ(nearest_whole(-2.5), -3.0);
  EXPECT_EQ(nearest_whole(0.49999999999999994), 0.0);
  EXPECT_EQ(nearest_whole(1073741824.5), 1073741825.0);
  // A change of scale is refused only when it is both over 1% and over 0.1
  // FS units: 5% one FS unit out, and 0.5% 100 FS units out, are a map's
  // reading; 2% ten FS units out is not.
  FitPosition c{16384, 16384};
  const struct {
    double distance, scale;
    FitRefusal refusal;
  } scales[] = {
      {1, 1.05, FitRefusal::kNone}, {100, 1.005, FitRefusal::kNone}, {10, 1.02, FitRefusal::kScale}};
  for (const auto& s : scales) {
    std::vector<PointWanted> points{
        {{c.east + s.distance, c.north}, {c.east + s.distance * s.scale, c.north}}};
    EXPECT_EQ(fit_turn_about(c, points, {}).refusal, s.refusal) << s.distance << " " << s.scale;
  }
  // A point on the center weighs nothing; a runway beside it still gives its turn.
  TurnFit on_center = fit_turn_about(c, {{c, c}}, {{0, 20, 3}});
  EXPECT_EQ(on_center.refusal, FitRefusal::kNone);
  EXPECT_NEAR(on_center.degrees, 20, 1e-12);
}

}  // namespace
}  // namespace scnturn
