#include "fit/runway_ends.h"

#include <gtest/gtest.h>

#include <vector>

namespace scnturn {
namespace {

TEST(RunwayEnds, ANumberNamesARunwayByEitherEnd36And00Alike) {
  const struct {
    int given, stored;
    RunwayEnd end;
  } cases[] = {
      {13, 13, RunwayEnd::kOwn},     {31, 13, RunwayEnd::kOther},   {13, 31, RunwayEnd::kOther},
      {36, 0, RunwayEnd::kOwn},      {0, 36, RunwayEnd::kOwn},      {36, 36, RunwayEnd::kOwn},
      {18, 0, RunwayEnd::kOther},    {18, 36, RunwayEnd::kOther},   {36, 18, RunwayEnd::kOther},
      {0, 18, RunwayEnd::kOther},    {4, 22, RunwayEnd::kOther},    {22, 13, RunwayEnd::kNeither},
      {14, 31, RunwayEnd::kNeither}, {27, 99, RunwayEnd::kNeither}, {0, 72, RunwayEnd::kNeither},
  };
  for (const auto& c : cases)
    EXPECT_EQ(runway_end_named(c.given, c.stored), c.end) << c.given << " for a stored " << c.stored;
  const int other[][2] = {{13, 31}, {31, 13}, {0, 18}, {36, 18}, {18, 36}, {9, 27}, {27, 9}};
  for (const auto& o : other) EXPECT_EQ(other_end_number(o[0]), o[1]) << o[0];
}

Constraint runway(double from, double want, double sigma = 0, bool used = true, const char* text = "") {
  Constraint c;
  c.runway = true;
  c.text = text;
  c.from_heading = from;
  c.want_heading = want;
  c.sigma = sigma;
  c.used = used;
  return c;
}

// A runway beyond five of its sigmas and ten degrees from the fit's angle
// cannot agree with it; one a few degrees off is an outlier, not a refusal.
TEST(RunwayEnds, RunwaysFarBeyondTheirSigmasCannotAgree) {
  const struct {
    const char* what;
    std::vector<Constraint> constraints;
    double degrees;
    int worst, other;  // indexes, -1 for none
    double residual;
  } cases[] = {
      {"+10 and +190", {runway(100, 110, 0, true, "a"), runway(40, 230, 0, true, "b")}, 90, 1, 0, 100},
      {"+10 and +20", {runway(100, 110, 0, true, "a"), runway(40, 60, 0, true, "b")}, 15, -1, -1, 0},
      {"+10 and +40", {runway(100, 110, 0, true, "a"), runway(40, 80, 0, true, "b")}, 25, 0, 1, -15},
      {"13 degrees off the points", {runway(126.562, 176.562)}, 36.69, 0, -1, 13.31},
      {"3 degrees off", {runway(126.562, 159.562)}, 30, -1, -1, 0},
      {"20 off, sigma 5", {runway(126.562, 176.562, 5)}, 30, -1, -1, 0},
      {"20 off, sigma 3.9", {runway(126.562, 176.562, 3.9)}, 30, 0, -1, 20},
      {"20 off, left out", {runway(126.562, 176.562, 0, false)}, 30, -1, -1, 0},
      {"the heading across North", {runway(350, 5)}, 15, -1, -1, 0},
      {"the other end's heading", {runway(126.562, 306.562)}, 30, 0, -1, 150},
  };
  for (const auto& c : cases) {
    RunwayDisagreement d = disagreeing_runway(c.constraints, c.degrees);
    EXPECT_EQ(d.worst, c.worst < 0 ? nullptr : &c.constraints[static_cast<size_t>(c.worst)]) << c.what;
    EXPECT_EQ(d.other, c.other < 0 ? nullptr : &c.constraints[static_cast<size_t>(c.other)]) << c.what;
    if (c.worst < 0) continue;
    EXPECT_NEAR(d.residual, c.residual, 1e-9) << c.what;
    EXPECT_EQ(d.sigma, c.constraints[static_cast<size_t>(c.worst)].sigma > 0
                           ? c.constraints[static_cast<size_t>(c.worst)].sigma
                           : kAssumedHeadingSigma)
        << c.what;
  }
}

}  // namespace
}  // namespace scnturn
