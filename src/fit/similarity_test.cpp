#include "fit/similarity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace scnturn {
namespace {

// Where a map read at `scale` about its corner `corner` puts `at` turned
// clockwise by `degrees` about `center`.
FitPosition mapped(FitPosition at, FitPosition center, double degrees, double scale, FitPosition corner) {
  FitPosition t = turned(at, center, degrees);
  return {corner.east + scale * (t.east - corner.east), corner.north + scale * (t.north - corner.north)};
}

// The plain reference: the four parameters' normal equations in the
// positions as they are (no centroid), solved by elimination, and the
// scale's error from their inverse.
struct Reference {
  double scale = 0, se = 0;
};
Reference reference_fit(const std::vector<PointWanted>& points) {
  double n[4][5] = {};  // the normal matrix and the right-hand side
  for (const PointWanted& p : points) {
    // v_e = a u_e + b u_n + t_e, v_n = -b u_e + a u_n + t_n
    const double rows[2][5] = {{p.from.east, p.from.north, 1, 0, p.want.east},
                               {p.from.north, -p.from.east, 0, 1, p.want.north}};
    for (const auto& r : rows)
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 5; ++j) n[i][j] += p.weight * r[i] * r[j];
  }
  double inverse[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < 4; ++i) {
      if (i == k) continue;
      double f = n[i][k] / n[k][k];
      for (int j = 0; j < 5; ++j) n[i][j] -= f * n[k][j];
      for (int j = 0; j < 4; ++j) inverse[i][j] -= f * inverse[k][j];
    }
  }
  double x[4];
  for (int i = 0; i < 4; ++i) {
    x[i] = n[i][4] / n[i][i];
    for (int j = 0; j < 4; ++j) inverse[i][j] /= n[i][i];
  }
  double residual = 0;
  for (const PointWanted& p : points) {
    double re = x[0] * p.from.east + x[1] * p.from.north + x[2] - p.want.east;
    double rn = -x[1] * p.from.east + x[0] * p.from.north + x[3] - p.want.north;
    residual += p.weight * (re * re + rn * rn);
  }
  double factor = residual / (2.0 * static_cast<double>(points.size()) - 4);
  Reference r;
  r.scale = std::hypot(x[0], x[1]);
  r.se = std::sqrt(factor * (x[0] * x[0] * inverse[0][0] + 2 * x[0] * x[1] * inverse[0][1] +
                             x[1] * x[1] * inverse[1][1])) /
         r.scale;
  return r;
}

// The scale and its error are the four-parameter fit's, weighed, on
// positions far from their origin (the reference then loses a few digits).
TEST(Similarity, TheScaleAndItsErrorAreTheFourParameterFits) {
  std::mt19937_64 random(39);
  std::normal_distribution<double> noise(0, 1);
  std::uniform_real_distribution<double> spread(-150, 150), sigma(0.05, 0.5);
  for (int trial = 0; trial < 50; ++trial) {
    std::vector<PointWanted> points;
    const size_t count = 3 + trial % 5;
    for (size_t i = 0; i < count; ++i) {
      FitPosition at{21000 + spread(random), 15000 + spread(random)};
      FitPosition want = mapped(at, {21030, 14980}, 20 - trial, 1.03, {20100, 14200});
      double s = sigma(random);
      points.push_back({at, {want.east + s * noise(random), want.north + s * noise(random)}, 1 / (s * s)});
    }
    Similarity fit = fit_similarity(points);
    Reference want = reference_fit(points);
    EXPECT_NEAR(fit.scale, want.scale, 1e-9) << trial;
    EXPECT_NEAR(fit.scale_se, want.se, 1e-6 * want.se) << trial;
    EXPECT_EQ(fit.freedom, static_cast<int>(2 * count - 4));
  }
  // Exact readings: the scale to the last digits, and no error.
  std::vector<PointWanted> exact;
  for (FitPosition at : {FitPosition{20900, 15010}, {21040, 14930}, {21100, 15120}}) {
    exact.push_back({at, mapped(at, {21000, 15000}, -35, 0.8, {19000, 13000}), 1});
  }
  Similarity fit = fit_similarity(exact);
  EXPECT_NEAR(fit.scale, 0.8, 1e-12);
  EXPECT_NEAR(fit.scale_se, 0, 1e-10);
  EXPECT_NEAR(fit.worst_error, 0, 1e-9);
  // Too few: one point, two in one place, or every weight 0.
  const PointWanted a{{21000, 15000}, {21001, 15000}, 1}, b{{21010, 15000}, {21012, 15000}, 1};
  EXPECT_TRUE(std::isnan(fit_similarity({a}).scale));
  EXPECT_TRUE(std::isnan(fit_similarity({a, a}).scale));
  EXPECT_TRUE(std::isnan(fit_similarity({a, a}).scale_se));
  EXPECT_TRUE(std::isnan(fit_similarity({{a.from, a.want, 0}, {b.from, b.want, 0}}).scale));
  // Two points: carried exactly, the error from their sigmas.
  Similarity two = fit_similarity({a, {b.from, b.want, 4}});
  EXPECT_NEAR(two.scale, 1.1, 1e-12);
  EXPECT_EQ(two.freedom, 0);
  // Weights 1 and 4, 8 and 2 FS units from their middle.
  EXPECT_NEAR(two.scale_se, 1 / std::sqrt(0.8 * 100), 1e-12);
  // A third point weighing nothing changes nothing, its residuals' freedom neither.
  Similarity still = fit_similarity({a, {b.from, b.want, 4}, {{21000, 15030}, {20990, 15040}, 0}});
  EXPECT_EQ(still.scale, two.scale);
  EXPECT_EQ(still.scale_se, two.scale_se);
  EXPECT_EQ(still.freedom, 0);
  // Ten readings of a map at 0.8, one off by 60 FS units: the similarity
  // leaves it beyond any reading's error, and shows no scale, however many
  // errors off.
  std::vector<PointWanted> typo;
  for (int i = 0; i < 10; ++i) {
    FitPosition at{20500 + 100.0 * i, 15000 + 400.0 * (i % 3)};
    typo.push_back({at, mapped(at, {21000, 15000}, -35, 0.8, {19000, 13000}), 1});
  }
  typo[4].want.east += 60;
  Similarity wrong = fit_similarity(typo);
  EXPECT_GT(wrong.worst_error, kReadingLimit);
  EXPECT_GT(std::fabs(wrong.scale - 1), 3 * wrong.scale_se);
  EXPECT_FALSE(judge_scale(wrong, kMaxScaleChange).shown);
  EXPECT_FALSE(fit_turn_about({21000, 15000}, typo, {}).scale_shown);
}

// The scale is the similarity's whatever the turn fitted: about any given
// center or a fitted one, one figure, and with it one warning.
TEST(Similarity, TheFitsScaleIsTheSameWhateverItsCenter) {
  std::vector<PointWanted> points;
  for (FitPosition at : {FitPosition{20900, 15010}, {21040, 14930}, {21100, 15120}, {20980, 15060}})
    points.push_back({at, mapped(at, {21000, 15000}, 12, 1.012, {20000, 14000}), 1});
  points[1].want.east += 0.3;  // a reading's error
  TurnFit free = fit_turn_and_center(points, {});
  for (FitPosition center : {FitPosition{21000, 15000}, {20950, 15100}, {16384, 16384}}) {
    TurnFit about = fit_turn_about(center, points, {});
    EXPECT_EQ(about.scale, free.scale);
    EXPECT_EQ(about.scale_se, free.scale_se);
    EXPECT_TRUE(about.scale_shown);
  }
  EXPECT_TRUE(free.scale_shown);
  EXPECT_EQ(free.refusal, FitRefusal::kNone) << "1.2 % is within 2 %";
  EXPECT_EQ(fit_turn_and_center(points, {}, 0.01).refusal, FitRefusal::kScale) << "and beyond 1 %";
  EXPECT_EQ(fit_turn_about({21000, 15000}, points, {}, 0.01).refusal, FitRefusal::kScale);
}

// The judgement: shown beyond scale_sigmas errors where a similarity
// carries every point within a reading's error; refused beyond the change
// taken too, or at twice or half.
TEST(Similarity, AScaleIsShownByItsErrorsAndRefusedBeyondTheChangeTaken) {
  EXPECT_EQ(scale_sigmas(0), 3);
  EXPECT_EQ(scale_sigmas(2), 9.925);
  EXPECT_EQ(scale_sigmas(13), 3.012);
  EXPECT_EQ(scale_sigmas(14), 3);
  for (int f = 1; f < 14; ++f) EXPECT_GT(scale_sigmas(f), scale_sigmas(f + 1)) << f;
  const struct {
    Similarity s;
    double max_change;
    bool shown, refused;
  } cases[] = {
      {{1.01, 0.001, 6, 1}, 0.02, true, false},              // 10 errors, within 2 %
      {{1.01, 0.001, 6, 1}, 0.005, true, true},              // beyond 0.5 %
      {{1.01, 0.0026, 6, 1}, 0.005, true, true},             // 3.85 errors, beyond 3.707
      {{1.01, 0.0028, 6, 1}, 0.005, false, false},           // 3.57 of them, within 3.707
      {{0.97, 0.001, 0, 0}, 0.02, true, true},               // 30 errors below, by 3 %
      {{1.03, 0.001, 6, 41}, 0.02, false, false},            // a point beyond any reading's error
      {{1.03, 0.001, 6, 40}, 0.02, true, true},              // one at it, within
      {{2.0, 1, 0, 0}, 0.02, false, true},                   // twice: refused whatever the errors
      {{0.5, 1, 0, 0}, 0.02, false, true},                   // half
      {{1.9, 1, 0, 0}, 0.02, false, false},                  // within its error
      {{kUnknown, kUnknown, 0, kUnknown}, 0, false, false},  // no similarity: nothing to say
  };
  for (const auto& c : cases) {
    ScaleJudgement j = judge_scale(c.s, c.max_change);
    EXPECT_EQ(j.shown, c.shown) << c.s.scale << " +- " << c.s.scale_se;
    EXPECT_EQ(j.refused, c.refused) << c.s.scale << " +- " << c.s.scale_se;
  }
}

// The warning's figures: the error to one significant digit (two where
// it is 1), the change to two, and no more decimals than the error's.
TEST(Similarity, TheChangeIsSaidToTheDigitsItsErrorGives) {
  const struct {
    double scale, se;
    const char* text;
  } cases[] = {
      {1.01, 0.0003, "+1.0 % \xC2\xB1 0.03 %"},
      {0.8, 0.01, "-20 % \xC2\xB1 1.0 %"},
      {1.12345, 0.003, "+12 % \xC2\xB1 0.3 %"},
      {1.0072, 0.002, "+0.7 % \xC2\xB1 0.2 %"},
      {1.0036, 0.001, "+0.36 % \xC2\xB1 0.10 %"},
      {1.0036, 0.00014, "+0.36 % \xC2\xB1 0.014 %"},
      {1.0036, 0.000096, "+0.36 % \xC2\xB1 0.010 %"},  // rounds up to a leading 1
      {0.99996, 0.0000021, "-0.0040 % \xC2\xB1 0.0002 %"},
      {1.01, 0, "+1.0 % \xC2\xB1 0 %"},
      {1, 0, "+0 % \xC2\xB1 0 %"},
      {1.01, 0.000249, "+1.0 % \xC2\xB1 0.02 %"},  // 0.0249, not yet 0.025
  };
  for (const auto& c : cases) EXPECT_EQ(scale_change_text(c.scale, c.se), c.text) << c.scale << " " << c.se;
}

// Seeded trials on scenes as authors read them: three to six points tens to
// hundreds of FS units apart, a turn about a center among them (given, or
// fitted), the wanted positions read off a map at `scale` about its corner
// a thousand FS units off the scene, each reading off by `sigma`.
struct Setting {
  double scale, sigma;
  size_t count;
  bool fitted;
  bool sigmas_given;  // each point its own sigma, from 0.05 to 0.5, said and weighed
  double most_refused, most_warned, least_refused, least_warned;  // shares of the trials
};

struct Tally {
  int refused = 0, warned = 0;
};

Tally run_trials(const Setting& s, int trials, std::mt19937_64& random) {
  std::normal_distribution<double> noise(0, 1);
  std::uniform_real_distribution<double> spread(-150, 150), degrees(-60, 60), pick(0, 1);
  const FitPosition middle{21000, 15000}, corner{middle.east - 700, middle.north - 720};
  Tally tally;
  for (int t = 0; t < trials; ++t) {
    const FitPosition center{middle.east + 0.2 * spread(random), middle.north + 0.2 * spread(random)};
    const double turn = degrees(random);
    std::vector<PointWanted> points;
    for (size_t i = 0; i < s.count; ++i) {
      const FitPosition at{middle.east + spread(random), middle.north + spread(random)};
      const FitPosition want = mapped(at, center, turn, s.scale, corner);
      const double sigma = s.sigmas_given ? (pick(random) < 0.5 ? 0.05 : 0.5) : s.sigma;
      points.push_back({at,
                        {want.east + sigma * noise(random), want.north + sigma * noise(random)},
                        s.sigmas_given ? 1 / (sigma * sigma) : 1});
    }
    const TurnFit fit = s.fitted ? fit_turn_and_center(points, {}) : fit_turn_about(center, points, {});
    tally.refused += fit.refusal == FitRefusal::kScale;
    tally.warned += fit.scale_shown;
  }
  return tally;
}

TEST(Similarity, SeededTrialsWarnAndRefuseAsOftenAsTheyShould) {
  const Setting settings[] = {
      // No change of scale: refused in at most 2 %, warned in at most 5 %.
      {1, 0.05, 3, false, false, 0.02, 0.05, 0, 0},
      {1, 0.05, 3, true, false, 0.02, 0.05, 0, 0},
      {1, 0.5, 3, false, false, 0.02, 0.05, 0, 0},
      {1, 0.5, 3, true, false, 0.02, 0.05, 0, 0},
      {1, 0.5, 4, false, false, 0.02, 0.05, 0, 0},
      {1, 0.5, 4, true, false, 0.02, 0.05, 0, 0},
      {1, 0.5, 6, false, false, 0.02, 0.05, 0, 0},
      {1, 0.5, 6, true, false, 0.02, 0.05, 0, 0},
      {1, 0, 4, false, true, 0.02, 0.05, 0, 0},
      {1, 0, 5, true, true, 0.02, 0.05, 0, 0},
      // A map at 1.2 or 0.8, from three points: refused in at least 95 %.
      {1.2, 0.5, 3, false, false, 1, 1, 0.95, 0},
      {1.2, 0.5, 3, true, false, 1, 1, 0.95, 0},
      {0.8, 0.5, 3, false, false, 1, 1, 0.95, 0},
      {0.8, 0.5, 3, true, false, 1, 1, 0.95, 0},
      {1.2, 0.05, 3, false, false, 1, 1, 0.95, 0},
      {0.8, 0.05, 3, true, false, 1, 1, 0.95, 0},
      // 1.05 at 0.05: refused in 90 %.
      {1.05, 0.05, 3, false, false, 1, 1, 0.90, 0},
      {1.05, 0.05, 3, true, false, 1, 1, 0.90, 0},
      {1.05, 0.05, 5, true, false, 1, 1, 0.90, 0},
      // 1.01 at 0.05: warned in 90 %, never refused.
      {1.01, 0.05, 3, false, false, 0, 1, 0, 0.90},
      {1.01, 0.05, 3, true, false, 0, 1, 0, 0.90},
      {1.01, 0.05, 5, false, false, 0, 1, 0, 0.90},
      {1.01, 0.05, 5, true, false, 0, 1, 0, 0.90},
  };
  std::mt19937_64 random(20270104);
  const int trials = 400;
  for (const Setting& s : settings) {
    const Tally tally = run_trials(s, trials, random);
    const double refused = tally.refused / static_cast<double>(trials),
                 warned = tally.warned / static_cast<double>(trials);
    std::printf("scale %.2f sigma %s %zu points, center %s: refused %5.1f %%, warned %5.1f %%\n", s.scale,
                s.sigmas_given ? "0.05/0.5 given" : std::to_string(s.sigma).substr(0, 4).c_str(), s.count,
                s.fitted ? "fitted" : "given ", 100 * refused, 100 * warned);
    const std::string what = std::to_string(s.scale) + " sigma " + std::to_string(s.sigma) + ", " +
                             std::to_string(s.count) + " points, " + (s.fitted ? "fitted" : "given");
    EXPECT_LE(refused, s.most_refused) << what;
    EXPECT_LE(warned, s.most_warned) << what;
    EXPECT_GE(refused, s.least_refused) << what;
    EXPECT_GE(warned, s.least_warned) << what;
  }
}

}  // namespace
}  // namespace scnturn
