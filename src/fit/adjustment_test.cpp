#include "fit/adjustment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

namespace scnturn {
namespace {

constexpr double kRadian = 180 / std::numbers::pi;

// P(|T| < x) for Student's T of `dof` degrees of freedom, by Simpson's rule
// over its density (the normal's for dof 0, every sigma known).
double inside(double x, int dof) {
  auto density = [dof](double t) {
    if (dof == 0) return std::exp(-t * t / 2) / std::sqrt(2 * std::numbers::pi);
    double v = dof;
    return std::exp(std::lgamma((v + 1) / 2) - std::lgamma(v / 2)) / std::sqrt(v * std::numbers::pi) *
           std::pow(1 + t * t / v, -(v + 1) / 2);
  };
  const int steps = 2000;
  double h = x / steps, sum = density(0) + density(x);
  for (int i = 1; i < steps; ++i) sum += density(i * h) * (i % 2 == 1 ? 4 : 2);
  return 2 * sum * h / 3;
}

// A plain reference: Gauss and Newton's iteration on the weighted sum of
// squares, the library's sine and cosine, from the true turn.
struct Reference {
  double degrees;
  FitPosition center;
};
Reference reference_fit(const FitPosition* center, const std::vector<PointWanted>& points,
                        const std::vector<RunwayWanted>& runways, double degrees, FitPosition at) {
  double x[3] = {degrees / kRadian, at.east, at.north};
  const int u = center != nullptr ? 1 : 3;
  for (int round = 0; round < 30; ++round) {
    double n[3][3] = {}, g[3] = {};
    auto add = [&](const double* j, double r, double w) {
      for (int k = 0; k < u; ++k) {
        g[k] += w * j[k] * r;
        for (int l = 0; l < u; ++l) n[k][l] += w * j[k] * j[l];
      }
    };
    const double s = std::sin(x[0]), c = std::cos(x[0]);
    for (const PointWanted& p : points) {
      double de = p.from.east - x[1], dn = p.from.north - x[2];
      double qe = de * c + dn * s, qn = -de * s + dn * c;
      double je[3] = {qn, 1 - c, -s}, jn[3] = {-qe, s, 1 - c};
      add(je, p.want.east - (x[1] + qe), p.weight);
      add(jn, p.want.north - (x[2] + qn), p.weight);
    }
    for (const RunwayWanted& r : runways) {
      double j[3] = {1, 0, 0};
      add(j, std::remainder((r.want_heading - r.from_heading) / kRadian - x[0], 2 * std::numbers::pi),
          r.weight);
    }
    if (u == 1) {
      x[0] += g[0] / n[0][0];
      continue;
    }
    // Three unknowns by Cramer's rule.
    auto det = [](double a[3][3]) {
      return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
             a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
             a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    double d = det(n), step[3];
    for (int k = 0; k < 3; ++k) {
      double m[3][3];
      for (int i = 0; i < 3; ++i)
        for (int l = 0; l < 3; ++l) m[i][l] = l == k ? g[i] : n[i][l];
      step[k] = det(m) / d;
    }
    for (int k = 0; k < 3; ++k) x[k] += step[k];
  }
  return {x[0] * kRadian, center != nullptr ? *center : FitPosition{x[1], x[2]}};
}

struct Setting {
  int points;
  bool fitted;      // the center fitted, else given
  double distance;  // of the center from the points' middle, FS units
  bool runway;
  bool known;     // every sigma given, else the points' estimated
  int given = 0;  // with them estimated, how many points have a sigma given all the same
};

// One scene: points read at sigma about a field ten FS units wide, the
// center `distance` away, the runway's heading read at its own sigma.
struct Scene {
  std::vector<PointWanted> points;
  std::vector<RunwayWanted> runways;
  FitPosition center;
  double degrees = 30;
};
constexpr double kSigma = 0.05, kHeading = 0.5;

Scene scene_of(const Setting& s, std::mt19937_64& random) {
  std::uniform_real_distribution<double> spot(-5, 5);
  std::normal_distribution<double> noise(0, kSigma), heading(0, kHeading);
  Scene scene;
  const FitPosition middle{21000, 15000};
  scene.center = {middle.east + s.distance * 0.6, middle.north - s.distance * 0.8};
  // Far out, a smaller turn: 30 degrees would move the points' middle
  // farther than any reading is off, which is refused as a shift.
  if (s.distance > 100) scene.degrees = 5;
  for (int i = 0; i < s.points; ++i) {
    FitPosition at{middle.east + spot(random), middle.north + spot(random)};
    FitPosition want = turned(at, scene.center, scene.degrees);
    scene.points.push_back({at,
                            {want.east + noise(random), want.north + noise(random)},
                            s.known || i < s.given ? 1 / (kSigma * kSigma) : 0});
  }
  if (s.runway)
    scene.runways.push_back(
        {100, 100 + scene.degrees + heading(random), 9, 1 / std::pow(kHeading / kRadian, 2)});
  return scene;
}

// The scale's own test, which refuses a few noisy trials, set aside: these
// trials hold the adjustment alone.
Adjusted adjusted_of(const Setting& s, const Scene& scene) {
  return adjust_turn(s.fitted ? nullptr : &scene.center, scene.points, scene.runways, 1);
}

// Over noisy trials the true angle and center lie within two standard
// errors as often as Student's t says for the fit's degrees of freedom (the
// normal where every sigma is given), and the angle is the reference's.
TEST(Adjustment, TheStandardErrorsCoverTheTrueTurn) {
  std::vector<Setting> settings;
  for (bool fitted : {false, true})
    for (double distance : {0.0, 20.0, 50.0, 200.0})
      for (bool runway : {false, true})
        for (bool known : {true, false})
          settings.push_back({fitted ? 5 : 4, fitted, distance, runway, known});
  settings.push_back({3, true, 50, false, false});
  settings.push_back({3, true, 20, true, true});
  std::mt19937_64 random(1939);
  const int trials = 400;
  for (const Setting& s : settings) {
    int angle = 0, north = 0, east = 0, dof = 0;
    for (int t = 0; t < trials; ++t) {
      Scene scene = scene_of(s, random);
      Adjusted a = adjusted_of(s, scene);
      ASSERT_EQ(a.fit.refusal, FitRefusal::kNone)
          << s.points << " " << s.distance << " " << s.fitted << " " << s.runway;
      dof = a.fit.dof;
      angle += std::fabs(a.fit.degrees - scene.degrees) <= 2 * a.fit.angle_se;
      if (s.fitted) {
        north += std::fabs(a.fit.center.north - scene.center.north) <= 2 * a.fit.center_se_north;
        east += std::fabs(a.fit.center.east - scene.center.east) <= 2 * a.fit.center_se_east;
      }
      if (t < 20) {
        Reference r = reference_fit(
            s.fitted ? nullptr : &scene.center,
            [&] {
              std::vector<PointWanted> w = scene.points;
              for (PointWanted& p : w)
                if (!(p.weight > 0)) p.weight = 1 / std::pow(a.fit.point_sigma, 2);
              return w;
            }(),
            scene.runways, scene.degrees, scene.center);
        EXPECT_NEAR(a.fit.degrees, r.degrees, 1e-9);
        EXPECT_NEAR(a.fit.center.east, r.center.east, 1e-4);
      }
    }
    const double expected = inside(2, s.known ? 0 : dof);
    char said[160];
    std::snprintf(said, sizeof said, "%d points, center %s %.0f FS away%s, sigmas %s: expected %.3f",
                  s.points, s.fitted ? "fitted" : "given", s.distance, s.runway ? ", a runway" : "",
                  s.known ? "given" : "estimated", expected);
    EXPECT_NEAR(angle / double(trials), expected, 0.05) << said;
    if (s.fitted) {
      EXPECT_NEAR(north / double(trials), expected, 0.05) << said;
      EXPECT_NEAR(east / double(trials), expected, 0.05) << said;
    }
    std::printf("coverage %-70s angle %.3f north %.3f east %.3f\n", said, angle / double(trials),
                north / double(trials), east / double(trials));
  }
}

// With no wrong reading a fit names none in 95 % of trials or more; one
// reading off by 20 sigma among four points (five with the center fitted)
// is named, and only it, in 95 % or more; also where two points of six
// about a given center have a sigma given and the others share an
// estimated one.
TEST(Adjustment, TheTestNamesAWrongReadingAndRarelyARightOne) {
  std::mt19937_64 random(2027);
  const int trials = 600;
  for (int points : {3, 4, 6})
    for (bool fitted : {false, true})
      for (bool runway : {false, true})
        for (int sigmas : {0, 1, 2}) {
          // Two sigmas given among six points, about a given center: with the
          // center fitted too, the four estimated leave the test too little.
          if (sigmas == 2 && (points < 6 || fitted)) continue;
          const bool known = sigmas == 0;
          Setting s{points, fitted, 20, runway, known, sigmas == 2 ? 2 : 0};
          int quiet = 0, named = 0;
          const bool judged = points >= (fitted ? 5 : 4);
          std::uniform_real_distribution<double> way(0, 2 * std::numbers::pi);
          for (int t = 0; t < trials; ++t) {
            Scene scene = scene_of(s, random);
            Adjusted a = adjusted_of(s, scene);
            bool none = true;
            for (const LeftOut& l : a.each) none &= !l.outlier;
            quiet += none;
            if (!judged) continue;
            size_t wrong = static_cast<size_t>(t) % scene.points.size();
            double w = way(random);
            scene.points[wrong].want.east += 20 * kSigma * std::cos(w);
            scene.points[wrong].want.north += 20 * kSigma * std::sin(w);
            Adjusted b = adjusted_of(s, scene);
            bool only = true;
            for (size_t i = 0; i < b.each.size(); ++i) only &= b.each[i].outlier == (i == wrong);
            named += only;
          }
          char said[120];
          std::snprintf(said, sizeof said, "%d points, center %s%s, sigmas %s", points,
                        fitted ? "fitted" : "given", runway ? ", a runway" : "",
                        known         ? "given"
                        : sigmas == 2 ? "estimated, two given"
                                      : "estimated");
          EXPECT_GE(quiet, trials * 95 / 100) << said;
          if (judged) {
            EXPECT_GE(named, trials * 95 / 100) << said;
          }
          std::printf("test %-50s quiet %.3f named %s\n", said, quiet / double(trials),
                      judged ? std::to_string(named / double(trials)).c_str() : "-");
        }
}

}  // namespace
}  // namespace scnturn
