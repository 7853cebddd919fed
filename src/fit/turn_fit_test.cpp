#include "fit/turn_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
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
  // A point 2 FS units out turned by 10 degrees, read at sigma 0.5 FS units
  // (0.25 radians at that distance), and a runway turned by 20 at sigma 0.25
  // radians: weighed alike, the fit falls halfway.
  FitPosition center{100, 100}, at{102, 100};
  TurnFit both = fit_turn_about(center, {{at, turned(at, center, 10), 4}}, {{0, 20, 3, 16}});
  EXPECT_NEAR(both.degrees, 15, 0.01);  // a chord, not an arc: not quite halfway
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

// The figures of a fit: exact positions give no error; noisy ones give one
// of their size; a fitted center has an error of its own, a given one none.
TEST(TurnFit, TheFiguresOfAFit) {
  FitPosition center{16384.25, 16379.5};
  TurnFit exact = fit_turn_about(center, turned_points(center, 30), {});
  EXPECT_LT(exact.angle_se, 0.002);  // the least sigma's share: no reading is exact
  EXPECT_NEAR(exact.scale, 1, 1e-12);
  EXPECT_TRUE(std::isnan(exact.center_se_north));
  std::vector<PointWanted> points = turned_points(center, 30);
  points[0].want.east += 0.5;
  TurnFit noisy = fit_turn_about(center, points, {});
  EXPECT_GT(noisy.angle_se, 0.01);
  EXPECT_LT(noisy.angle_se, 1.0);
  EXPECT_GT(fit_turn_and_center(points, {}).center_se_east, 0);
  TurnFit lone = fit_turn_about(center, {points[0]}, {});
  EXPECT_FALSE(std::isnan(lone.angle_se)) << "one point about a given center: two readings, one angle";
  EXPECT_TRUE(std::isnan(lone.scale_se)) << "and nothing left for the scale's error";
  EXPECT_NEAR(fit_turn_about(center, {}, {{0, 20, 3}}).angle_se, kHeadingSigma, 1e-12) << "a runway alone";
}

// Ten positions a few FS units about `center`, as an airfield's.
std::vector<FitPosition> ten_point_field(FitPosition center) {
  std::vector<FitPosition> field;
  field.reserve(10);
  for (int i = 0; i < 10; ++i)
    field.push_back({center.east - 4 + 0.9 * i, center.north + 3 * std::sin(i * 1.7)});
  return field;
}

// Readings off by sigma on a ten-point field: the fit stands (no change of
// scale) nearly always, the true angle lies within three of the angle's
// standard errors of the fitted one, and a map read at another scale is
// refused every time.
TEST(TurnFit, NoisyReadingsAreFittedAndHonestlyErred) {
  std::mt19937_64 random(20261225);
  std::normal_distribution<double> noise(0, 1);
  FitPosition center{21000, 15000};
  std::vector<FitPosition> field = ten_point_field(center);
  for (double sigma : {0.1, 0.5}) {
    for (bool fitted_center : {false, true}) {
      int accepted = 0, covered = 0;
      const int trials = 400;
      for (int t = 0; t < trials; ++t) {
        double degrees = -170 + 340.0 * t / trials;
        std::vector<PointWanted> points;
        for (FitPosition at : field) {
          FitPosition want = turned(at, center, degrees);
          points.push_back({at, {want.east + sigma * noise(random), want.north + sigma * noise(random)}});
        }
        TurnFit fit = fitted_center ? fit_turn_and_center(points, {}) : fit_turn_about(center, points, {});
        accepted += fit.refusal == FitRefusal::kNone;
        covered += std::fabs(half_turn_range(fit.degrees - degrees)) <= 3 * fit.angle_se;
      }
      EXPECT_GE(accepted, trials * 95 / 100) << "sigma " << sigma << (fitted_center ? ", center fitted" : "");
      EXPECT_GE(covered, trials * 90 / 100) << "sigma " << sigma << (fitted_center ? ", center fitted" : "");
    }
  }
  for (double scale : {0.5, 1.609, 2.0, 3.281}) {
    for (double sigma : {0.1, 0.5}) {
      std::vector<PointWanted> points;
      for (FitPosition at : field) {
        FitPosition want = turned(at, center, 25);
        points.push_back({at,
                          {center.east + scale * (want.east - center.east) + sigma * noise(random),
                           center.north + scale * (want.north - center.north) + sigma * noise(random)}});
      }
      EXPECT_EQ(fit_turn_about(center, points, {}).refusal, FitRefusal::kScale) << scale << " " << sigma;
      EXPECT_EQ(fit_turn_and_center(points, {}).refusal, FitRefusal::kScale) << scale << " " << sigma;
    }
  }
}

// The fitted center's standard error is what its spread over many noisy
// readings shows, for a large turn and a small one (where the center moves
// far for a little noise).
TEST(TurnFit, TheFittedCentersErrorIsItsSpread) {
  std::mt19937_64 random(4242);
  std::normal_distribution<double> noise(0, 0.05);
  FitPosition center{21000, 15000};
  std::vector<FitPosition> field = ten_point_field(center);
  for (double degrees : {60.0, 8.0}) {
    double square = 0, se = 0;
    const int trials = 600;
    for (int t = 0; t < trials; ++t) {
      std::vector<PointWanted> points;
      for (FitPosition at : field) {
        FitPosition want = turned(at, center, degrees);
        points.push_back({at, {want.east + noise(random), want.north + noise(random)}});
      }
      TurnFit fit = fit_turn_and_center(points, {});
      ASSERT_EQ(fit.refusal, FitRefusal::kNone);
      square +=
          (std::pow(fit.center.east - center.east, 2) + std::pow(fit.center.north - center.north, 2)) / 2;
      se += (fit.center_se_east + fit.center_se_north) / 2;
    }
    double spread = std::sqrt(square / trials), mean_se = se / trials;  // each along one axis
    EXPECT_GT(mean_se, 0.8 * spread) << degrees << " degrees";
    EXPECT_LT(mean_se, 1.25 * spread) << degrees << " degrees";
  }
}

// One reading off by 50 FS units among ten read at sigma 0.1: left out in
// turn, it and only it stands out, and the fit without it is the fit of
// the others, about a given center and with the center fitted.
TEST(TurnFit, AWrongReadingIsNamedAndOnlyIt) {
  std::mt19937_64 random(31);
  std::normal_distribution<double> noise(0, 0.1);
  FitPosition center{21000, 15000};
  std::vector<FitPosition> field = ten_point_field(center);
  for (bool fitted_center : {false, true}) {
    int named = 0;
    const int trials = 200;
    for (int t = 0; t < trials; ++t) {
      std::vector<PointWanted> points;
      for (FitPosition at : field) {
        FitPosition want = turned(at, center, 17.5);
        points.push_back({at, {want.east + noise(random), want.north + noise(random)}});
      }
      size_t wrong = static_cast<size_t>(t) % points.size();
      points[wrong].want.east += 50;
      std::vector<LeftOut> left = leave_each_out(fitted_center ? nullptr : &center, points, {});
      bool only_it = true;
      for (size_t i = 0; i < left.size(); ++i) only_it &= left[i].outlier == (i == wrong);
      named += only_it;
      if (t == 0) {
        std::vector<PointWanted> others = points;
        others.erase(others.begin() + static_cast<long>(wrong));
        TurnFit without =
            fitted_center ? fit_turn_and_center(others, {}) : fit_turn_about(center, others, {});
        EXPECT_NEAR(left[wrong].degrees, without.degrees, 1e-4);
      }
    }
    EXPECT_GE(named, trials * 95 / 100) << (fitted_center ? "center fitted" : "center given");
  }
  // A runway that asks for another turn than the points give stands out too.
  std::vector<PointWanted> points;
  points.reserve(field.size());
  for (FitPosition at : field) points.push_back({at, turned(at, center, 10), 1 / (0.01 * 0.01)});
  std::vector<LeftOut> left = leave_each_out(&center, points, {{0, 25, 3}});
  ASSERT_EQ(left.size(), 11u);
  EXPECT_TRUE(left[10].outlier);
  EXPECT_NEAR(left[10].error, 15, 1e-9);
  // Given a sigma of 20 degrees, 15 degrees off is within it.
  double loose = 1 / std::pow(20 * 3.141592653589793 / 180, 2);
  EXPECT_FALSE(leave_each_out(&center, points, {{0, 25, 3, loose}})[10].outlier);
  for (size_t i = 0; i < 10; ++i) EXPECT_FALSE(left[i].outlier) << i;
}

// Each constraint left out as refitting the others gives it, to the last
// digits of rounding; which stand out.
std::vector<size_t> expect_as_refits(const FitPosition* center, const std::vector<PointWanted>& points,
                                     const std::vector<RunwayWanted>& runways) {
  std::vector<size_t> outliers;
  auto rms_of = [](const std::vector<PointWanted>& others, FitPosition at, double degrees) {
    double square = 0, s = std::sin(degrees * std::numbers::pi / 180),
           c = std::cos(degrees * std::numbers::pi / 180);
    for (const PointWanted& p : others) {
      double e = p.from.east - at.east, n = p.from.north - at.north;
      square += std::pow(at.east + e * c + n * s - p.want.east, 2) +
                std::pow(at.north - e * s + n * c - p.want.north, 2);
    }
    return others.empty() ? kUnknown : std::sqrt(square / static_cast<double>(others.size()));
  };
  // One update of the adjustment is the refit to the second order of the residuals.
  auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-5 * std::max(1.0, std::fabs(b)); };
  std::vector<LeftOut> left = leave_each_out(center, points, runways);
  EXPECT_EQ(left.size(), points.size() + runways.size());
  if (left.size() != points.size() + runways.size()) return outliers;
  for (size_t i = 0; i < left.size(); ++i) {
    std::vector<PointWanted> others = points;
    std::vector<RunwayWanted> other_runways = runways;
    if (i < points.size()) {
      others.erase(others.begin() + static_cast<long>(i));
    } else {
      other_runways.erase(other_runways.begin() + static_cast<long>(i - points.size()));
    }
    TurnFit fit = center == nullptr ? fit_turn_and_center(others, other_runways)
                                    : fit_turn_about(*center, others, other_runways);
    FitPosition at = center == nullptr ? fit.center : *center;
    EXPECT_EQ(left[i].known, fit.refusal != FitRefusal::kTooFew) << i;
    if (!left[i].known) continue;
    EXPECT_PRED2(near, left[i].degrees, fit.degrees) << i;
    double rms = rms_of(i < points.size() ? others : points, at, fit.degrees);
    EXPECT_TRUE(std::isnan(rms) ? std::isnan(left[i].rms) : near(left[i].rms, rms))
        << i << " " << left[i].rms << " " << rms;
    double error = i < points.size()
                       ? std::hypot(turned(points[i].from, at, fit.degrees).east - points[i].want.east,
                                    turned(points[i].from, at, fit.degrees).north - points[i].want.north)
                       : half_turn_range(runway_turn(runways[i - points.size()]) - fit.degrees);
    EXPECT_NEAR(left[i].error, error, 1e-5 * std::max(1.0, std::fabs(error))) << i;
    if (left[i].outlier) outliers.push_back(i);
  }
  return outliers;
}

// Each is left out by one update of the adjustment, in linear time: the
// same fits of the others as refitting each, about a given center and a
// fitted one, with sigmas and runways weighed both ways; and the test names
// the misread point.
constexpr size_t kMany = 1000;

TEST(TurnFit, ManyConstraintsAreLeftOutAsRefittingEachWould) {
  std::mt19937_64 random(5);
  std::normal_distribution<double> noise(0, 0.05);
  std::uniform_real_distribution<double> spread(-300, 300);
  const FitPosition center{21000, 15000};
  std::vector<PointWanted> points, scaled;
  for (size_t i = 0; i < kMany; ++i) {
    FitPosition at{center.east + 40 + spread(random), center.north - 25 + spread(random)};
    FitPosition want = turned(at, center, 12.5);
    points.push_back({at, {want.east + noise(random), want.north + noise(random)}, i % 3 == 0 ? 4.0 : 1.0});
    // Read at a scale of 1.05, which is refused, and no other error.
    scaled.push_back({at,
                      {center.east + (want.east - center.east) * 1.0500001,
                       center.north + (want.north - center.north) * 1.0500001}});
  }
  points[17].want.north += 30;  // misread
  std::vector<RunwayWanted> runways{{100, 112.5, 3}, {40, 52.51, 3, 3000}, {200, 212.5, 3}, {10, 22.5, 3}};
  const std::vector<size_t> wrong{17};
  EXPECT_EQ(expect_as_refits(&center, points, runways), wrong);
  EXPECT_EQ(expect_as_refits(nullptr, points, runways), wrong);
  EXPECT_EQ(expect_as_refits(nullptr, scaled, {{0, 12.5, 3}}), std::vector<size_t>{});
  // Four points read at a scale of 1.06 and no other error, among runways
  // asking their turn: each left out as refitting would.
  std::vector<PointWanted> four(scaled.begin(), scaled.begin() + 4);
  for (PointWanted& p : four)
    p.want = {center.east + (p.want.east - center.east) / 1.0500001 * 1.06,
              center.north + (p.want.north - center.north) / 1.0500001 * 1.06};
  expect_as_refits(nullptr, four, std::vector<RunwayWanted>(kMany, {100, 112.5, 3}));
  // One point among many runways, each asking a turn of its own.
  std::vector<RunwayWanted> each;
  for (size_t i = 0; i <= kMany; ++i) each.push_back({0, 12.5 + static_cast<double>(i % 7) * 0.001, 3});
  expect_as_refits(&center, {points[0]}, each);
  // Runways alone, all but one asking one turn: without that one, exactly
  // that turn; with the center fitted, two points are too few to leave one out.
  std::vector<RunwayWanted> alike(kMany, {100, 112.5, 3});
  alike.push_back({0, 40, 3});
  std::vector<LeftOut> left = leave_each_out(&center, {}, alike);
  EXPECT_NEAR(left.back().degrees, 12.5, 1e-9);
  EXPECT_NEAR(left.back().error, 27.5, 1e-9);
  EXPECT_TRUE(left.back().outlier);
  EXPECT_TRUE(std::isnan(left.back().rms));
  EXPECT_FALSE(left.front().outlier);
  // The odd one first: the runways after it alone give that turn.
  std::rotate(alike.rbegin(), alike.rbegin() + 1, alike.rend());
  left = leave_each_out(&center, {}, alike);
  EXPECT_TRUE(left.front().known);
  EXPECT_EQ(left.front().degrees, 12.5);
  // Three points among many runways: each point is judged.
  expect_as_refits(&center, {points[0], points[1], points[2]},
                   std::vector<RunwayWanted>(kMany, {100, 112.5, 3}));
  std::vector<LeftOut> two = leave_each_out(nullptr, {points[0], points[1]}, alike);
  EXPECT_FALSE(two[0].known);
  EXPECT_FALSE(two[1].known);
  EXPECT_TRUE(two[2].known);
}

// A constraint weighs 1/sigma^2 where its sigma is given: a careful
// reading outweighs a rough one, and a runway given a sigma counts as that.
TEST(TurnFit, EachSigmaWeighsItsConstraint) {
  FitPosition center{21000, 15000}, a{21003, 15000}, b{21000, 15003};
  PointWanted careful{a, turned(a, center, 30), 1 / (0.01 * 0.01)},
      rough{b, turned(b, center, 40), 1 / (10.0 * 10.0)};
  EXPECT_NEAR(fit_turn_about(center, {careful, rough}, {}).degrees, 30, 0.01);
  careful.weight = rough.weight = 1;
  EXPECT_NEAR(fit_turn_about(center, {careful, rough}, {}).degrees, 35, 0.01) << "alike without sigma";
  double tight = 1 / std::pow(0.01 * 3.141592653589793 / 180, 2);
  EXPECT_NEAR(fit_turn_about(center, {careful, rough}, {{0, 40, 3, tight}}).degrees, 40, 0.01);
  EXPECT_NEAR(
      fit_turn_and_center({careful, rough, {{21003, 15003}, turned({21003, 15003}, center, 35), 1}}, {})
          .degrees,
      35, 0.5);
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
  // A change of scale is refused where the points show one (beyond three
  // standard errors) over 2%, or at twice or half whatever its errors; one
  // point shows none. Two points 10 FS units apart give the error their
  // sigmas give: 1/sqrt(50) of 1 FS unit each, 1/sqrt(50)/100 of 0.01.
  FitPosition c{16384, 16384};
  const struct {
    double want_east;  // of the point 10 FS units East of the center, the other wanted where it is
    double weight;
    double scale;  // the similarity's
    bool shown;
    FitRefusal refusal;
  } scales[] = {
      {c.east + 10.8, 1, 1.08, false, FitRefusal::kNone},     // 0.57 of its error
      {c.east + 10.8, 1e4, 1.08, true, FitRefusal::kScale},   // 57 of them
      {c.east + 10.15, 1e4, 1.015, true, FitRefusal::kNone},  // shown, within 2%
      {c.east + 20, 1e-2, 2, false, FitRefusal::kScale},      // twice
      {c.east + 19.9, 1e-2, 1.99, false, FitRefusal::kNone},  // within 1.41 of its error
      {c.east + 5, 1e-2, 0.5, false, FitRefusal::kScale},     // half
      {c.east + 5.1, 1e-2, 0.51, false, FitRefusal::kNone},
  };
  for (const auto& f : scales) {
    TurnFit fit = fit_turn_about(c,
                                 {{{c.east + 10, c.north}, {f.want_east, c.north}, f.weight},
                                  {{c.east, c.north}, {c.east, c.north}, f.weight}},
                                 {});
    EXPECT_NEAR(fit.scale, f.scale, 1e-12) << f.want_east;
    EXPECT_NEAR(fit.scale_se, 1 / std::sqrt(50 * f.weight), 1e-12) << f.want_east;
    EXPECT_EQ(fit.scale_shown, f.shown) << f.want_east;
    EXPECT_EQ(fit.refusal, f.refusal) << f.want_east;
  }
  TurnFit lone = fit_turn_about(c, {{{c.east + 1, c.north}, {c.east + 1.5, c.north}}}, {});
  EXPECT_TRUE(std::isnan(lone.scale)) << "one point shows no scale";
  EXPECT_EQ(lone.refusal, FitRefusal::kNone);
  // A point on the center weighs nothing; a runway beside it still gives its turn.
  TurnFit on_center = fit_turn_about(c, {{c, c}}, {{0, 20, 3}});
  EXPECT_EQ(on_center.refusal, FitRefusal::kNone);
  EXPECT_NEAR(on_center.degrees, 20, 1e-12);
  // The least turn that is still a turn about a fitted center: 0.00003
  // degrees, exactly, about a center amid the points.
  FitPosition amid{21000.5, 15000.25};
  std::vector<PointWanted> slight = turned_points(amid, 0.00003);
  for (PointWanted& p : slight) {
    p.from = {p.from.east + 4616, p.from.north - 1384};  // the field moved beside `amid`
    p.want = turned(p.from, amid, 0.00003);
  }
  TurnFit least = fit_turn_and_center(slight, {});
  EXPECT_EQ(least.refusal, FitRefusal::kNone);
  EXPECT_NEAR(least.degrees, 0.00003, 1e-9);
  EXPECT_NEAR(least.center.east, amid.east, 0.01);
  EXPECT_NEAR(least.center.north, amid.north, 0.01);
}

// A point farther from the best turn than any reading is off refuses the
// fit: a shift where a turn with the center free carries the points (a
// wrong origin, East and North swapped), a fit of no readings where none
// does (a wrong digit).
TEST(TurnFit, APointBeyondAnyReadingRefusesTheFit) {
  FitPosition center{21000, 15000};
  std::vector<PointWanted> points;
  for (FitPosition at : ten_point_field(center)) points.push_back({at, turned(at, center, 30)});
  std::vector<PointWanted> moved = points, typo = points;
  for (PointWanted& p : moved) p.want = {p.want.east - 6000, p.want.north + 6000};
  typo[3].want.east += 10000;
  const struct {
    const char* what;
    std::vector<PointWanted> points;
    FitRefusal about, free;
  } cases[] = {
      {"as wanted", points, FitRefusal::kNone, FitRefusal::kNone},
      {"moved 8485 FS units", moved, FitRefusal::kFarShift, FitRefusal::kFarShift},
      {"a wrong digit", typo, FitRefusal::kUnfit, FitRefusal::kUnfit},
  };
  for (const auto& c : cases) {
    TurnFit about = fit_turn_about(center, c.points, {});
    TurnFit free = fit_turn_and_center(c.points, {});
    EXPECT_EQ(about.refusal, c.about) << c.what;
    EXPECT_EQ(free.refusal, c.free) << c.what;
    if (c.about == FitRefusal::kNone) {
      EXPECT_LT(about.worst_error, 1e-9) << "exact readings lie on the turn";
    }
    EXPECT_NEAR(free.degrees, 30, c.free == FitRefusal::kUnfit ? 180 : 1e-9) << c.what;
  }
  TurnFit typo_fit = fit_turn_about(center, typo, {});
  EXPECT_EQ(typo_fit.worst_point, 3u);
  EXPECT_GT(typo_fit.worst_error, 5000);
  EXPECT_GT(fit_turn_and_center(moved, {}).move, 8000);
  // The limit itself: one point 40 FS units farther out than it lies,
  // exactly, is within it; a hundredth more is not (and a shift carries a
  // lone point anywhere).
  for (double beyond : {40.0, 40.01}) {
    TurnFit lone = fit_turn_about(center, {{{31000, 15000}, {31000 + beyond, 15000}}}, {});
    EXPECT_NEAR(lone.worst_error, beyond, 1e-9);
    EXPECT_EQ(lone.refusal, beyond > kReadingLimit ? FitRefusal::kFarShift : FitRefusal::kNone);
  }
  // Two points exactly as far off, 40 FS units and more with the center
  // free: the first is named. (They lie 4 % farther apart, a change of
  // scale taken here.)
  for (double beyond : {40.0, 40.5}) {
    std::vector<PointWanted> stretched{{{20000, 15000}, {20000 - beyond, 15000}},
                                       {{22000, 15000}, {22000 + beyond, 15000}}};
    TurnFit fit = fit_turn_and_center(stretched, {}, 0.05);
    EXPECT_EQ(fit.worst_error, beyond);
    EXPECT_EQ(fit.worst_point, 0u);
    EXPECT_EQ(fit.refusal, beyond > kReadingLimit ? FitRefusal::kUnfit : FitRefusal::kNone) << beyond;
    TurnFit about = fit_turn_about({21000, 15000}, stretched, {});
    EXPECT_EQ(about.worst_point, 0u);
    EXPECT_EQ(about.center.east, 21000);
  }
  // Wanted all in one place, points tell no angle: too few where they lie
  // near it, a fit of no readings (or a shift) where far.
  EXPECT_EQ(
      fit_turn_and_center({{{21000, 15000}, {21000, 15000}}, {{21001, 15000}, {21000, 15000}}}, {}).refusal,
      FitRefusal::kTooFew);
  EXPECT_EQ(
      fit_turn_and_center({{{21000, 15000}, {21000, 15000}}, {{21100, 15000}, {21000, 15000}}}, {}).refusal,
      FitRefusal::kUnfit);
  EXPECT_EQ(fit_turn_about(center, {{{21000.5, 15000}, center}}, {}).refusal, FitRefusal::kTooFew);
  EXPECT_EQ(fit_turn_about(center, {{{21100, 15000}, center}}, {}).refusal, FitRefusal::kFarShift);
  // With the center free, the same move for every point: 40 FS units is a
  // shift that no turn gives, beyond it one beyond any reading.
  for (double shift : {40.0, 40.5}) {
    std::vector<PointWanted> shifted{{{21001, 15000}, {21001 + shift, 15000}},
                                     {{21000, 15003}, {21000 + shift, 15003}}};
    TurnFit fit = fit_turn_and_center(shifted, {});
    EXPECT_EQ(fit.move, shift);
    EXPECT_EQ(fit.refusal, shift > kReadingLimit ? FitRefusal::kFarShift : FitRefusal::kShift);
  }
  // A large turn of points spread wider than it moves their middle, about
  // a center among them: a turn, however far it moves them.
  std::vector<PointWanted> wide;
  for (FitPosition at : {FitPosition{21060, 15000}, {20940, 15010}, {21000, 15070}, {21010, 14930}})
    wide.push_back({at, turned(at, {21040, 15020}, 145)});
  TurnFit turn = fit_turn_and_center(wide, {});
  EXPECT_GT(turn.move, kReadingLimit);
  EXPECT_EQ(turn.refusal, FitRefusal::kNone);
}

// Weights the arithmetic cannot carry give no angle, and that is a refusal,
// never an answer.
TEST(TurnFit, NoFiniteAngleIsARefusal) {
  const double huge = std::numeric_limits<double>::infinity();
  FitPosition center{21000, 15000};
  std::vector<PointWanted> points = turned_points(center, 30);
  points[0].weight = huge;
  EXPECT_EQ(fit_turn_about(center, points, {}).refusal, FitRefusal::kUnfit);
  EXPECT_EQ(fit_turn_and_center(points, {}).refusal, FitRefusal::kUnfit);
  EXPECT_EQ(fit_turn_about(center, {}, {{0, 20, 3, huge}, {0, 30, 3, huge}}).refusal, FitRefusal::kUnfit);
}

// A fit refused for its scale keeps its best angle's center, amid the
// points, to show where each would land.
TEST(TurnFit, AFitRefusedForItsScaleKeepsItsCenter) {
  FitPosition center{21000, 15000};
  std::vector<PointWanted> points;
  for (FitPosition at : ten_point_field(center)) {
    FitPosition want = turned(at, center, 30);
    points.push_back(
        {at, {center.east + 2 * (want.east - center.east), center.north + 2 * (want.north - center.north)}});
  }
  TurnFit fit = fit_turn_and_center(points, {});
  ASSERT_EQ(fit.refusal, FitRefusal::kScale);
  EXPECT_NEAR(fit.degrees, 30, 1e-9);
  EXPECT_LT(std::hypot(fit.center.east - center.east, fit.center.north - center.north), 20);
}

}  // namespace
}  // namespace scnturn
