// The turn that best carries what a scenery file stores onto what its author
// wants: positions that should land elsewhere, runways that should point
// another way. Plain double arithmetic and the program's own sine, cosine and
// arc tangent, so that every build finds the same bits.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

namespace scnturn {

// A position, FS units, as the listing prints it.
struct FitPosition {
  double east = 0, north = 0;
};

struct PointWanted {
  FitPosition from, want;
  // 1 / sigma^2, sigma in FS units; 0 where no sigma was given: the points
  // without one share a sigma estimated from their residuals (kPointSigma
  // where the readings are too few to tell).
  double weight = 0;
};

// A runway's sigma where none was given (degrees), and the points' where
// none was given and their residuals are too few to estimate one (FS units).
inline constexpr double kHeadingSigma = 0.5;
inline constexpr double kPointSigma = 0.5;
// The share of the redundancy (a sum of redundancy numbers) that an
// estimated sigma needs, and the least sigma estimated, FS units (no
// reading of a chart or a map is closer than a quarter of a metre): exact
// readings would otherwise weigh without bound.
inline constexpr double kEnoughRedundancy = 0.5;
inline constexpr double kSmallestSigma = 1e-3;
// The most rounds of estimating the points' sigma and fitting again.
inline constexpr int kSigmaRounds = 40;

struct RunwayWanted {
  double from_heading = 0, want_heading = 0;  // degrees
  // The turn asked for is their difference to this many decimals, the most
  // either heading was given with: 156.562 from 126.562 asks for 30 exactly.
  int decimals = 3;
  // 1 / sigma^2, sigma in radians; negative where no sigma was given: the
  // runway then has kHeadingSigma.
  double weight = -1;
};

// The turn a runway asks for, in (-180, 180].
double runway_turn(const RunwayWanted& runway);

enum class FitRefusal {
  kNone,
  kTooFew,  // nothing to fit: no constraint, or with the center free fewer than two points
  kScale,   // the wanted positions lie nearer or farther apart than the stored ones
  kShift,   // the wanted positions need a shift that no turn about a center in range gives
  // A shift far beyond any reading's error (a wrong center or origin): the
  // wanted positions lie that far from the turn about the given center, and
  // a turn with the center free carries them; or the center fitted lies
  // beyond every point, the points' middle moved that far.
  kFarShift,
  // The readings contradict each other: one lies farther from the best turn
  // than a reading is ever off, and no shift mends it (East and North
  // swapped, a wrong digit); or they give no finite turn.
  kUnfit,
};

// A figure that the constraints are too few to give.
inline constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

// An error ellipse at one standard error: its semi-axes (FS units) and the
// bearing of the major one, degrees clockwise from grid north in [0, 180).
struct ErrorEllipse {
  double major = kUnknown, minor = kUnknown, bearing = kUnknown;
};

struct TurnFit {
  FitRefusal refusal = FitRefusal::kNone;
  double degrees = 0;  // clockwise, as scnturn's angle
  FitPosition center;  // FS units: the given one or the fitted one
  // The adjustment's figures (kUnknown where the readings are too few): the
  // angle's standard error in degrees and the fitted center's in FS units
  // (kUnknown about a given center), from the covariance of the weighted
  // normal equations; the a posteriori variance factor (the weighted sum of
  // squared residuals over the degrees of freedom), and whether it exceeds
  // what the given sigmas allow (chi-square, 5 %); sigma0, one point
  // reading's error, FS units: the points' squared residuals over their
  // share of the redundancy.
  double angle_se = kUnknown;
  double center_se_north = kUnknown, center_se_east = kUnknown;
  ErrorEllipse center_ellipse;
  double variance_factor = kUnknown, sigma0 = kUnknown;
  int dof = 0;
  bool factor_too_large = false;
  // The sigma shared by the points given none (kUnknown where every point
  // has one), and whether it was estimated (else kPointSigma).
  double point_sigma = kUnknown;
  bool point_sigma_estimated = false;
  // A constraint fails the test, but the readings are too few to tell which.
  bool cannot_tell = false;
  // The scale of the best similarity on the same points with the shift
  // free, with its standard error (see similarity.h): reported, never
  // applied; `scale_shown` where it differs from 1 beyond its errors, which
  // the run warns of.
  double scale = kUnknown;
  double scale_se = kUnknown;
  bool scale_shown = false;
  // The farthest a point lies from where the turn puts it (FS units), and
  // which point; with the center fitted, how far the turn moves the points'
  // middle (their weighted centroid).
  double worst_error = kUnknown;
  size_t worst_point = 0;
  double move = kUnknown;
};

// The largest change of scale a fit takes where the readings show one
// (--max-scale-change, a share: 0.02 is 2 %). Beyond it both fits below are
// refused (kScale, see judge_scale in similarity.h): where the fit stands
// otherwise, and in place of the reading limit's refusals where the
// similarity carries three points or more each within a reading's error,
// for then the readings are those of a map at another scale.
inline constexpr double kMaxScaleChange = 0.02;

// The farthest a position read off a chart or a map is ever off, FS units
// (10.24 km): a point farther than this from the best turn is no reading
// error but a slip (East and North swapped, a wrong digit, a wrong origin or
// center).
inline constexpr double kReadingLimit = 40;

// The angle of the turn about `center` that best carries the points and the
// runways (weighted least squares, each reading by 1 / sigma^2). Runways
// alone that all ask for one turn get exactly that turn. A point farther
// than kReadingLimit from the turn refuses it: kFarShift where a turn with
// the center free would carry every point within that, kUnfit otherwise.
TurnFit fit_turn_about(FitPosition center, const std::vector<PointWanted>& points,
                       const std::vector<RunwayWanted>& runways, double max_scale_change = kMaxScaleChange);

// The angle and the center together, from two points or more (the runways
// weigh into the angle as above). A point farther than kReadingLimit from the turn refuses it
// (kUnfit); so does a move of the points' middle farther than that and
// farther than twice the farthest point from it, which only a turn about a
// center beyond every point makes (kFarShift).
TurnFit fit_turn_and_center(const std::vector<PointWanted>& points, const std::vector<RunwayWanted>& runways,
                            double max_scale_change = kMaxScaleChange);

// A constraint's share of the adjustment and the fit without it (from one
// update of the adjustment, not a fit of the others): its best angle and the
// other points' RMS residual in FS units, the constraint's own residual
// against it (FS units, or degrees for a runway); its redundancy number (a
// point's the mean of its two readings'), its standardized residual (a
// runway's signed; a point's the length of its two readings' together, its
// residual's Mahalanobis length) and its sigma (FS units or degrees, as
// given or assumed). `outlier`: it fails the test of the constraints (w
// test with every sigma given, else the externally studentized residual, at
// a level keeping a whole fit's false alarms at kTestLevel) and fails most.
struct LeftOut {
  bool known = false;  // a fit without it exists
  double degrees = 0, rms = kUnknown, error = 0;
  bool outlier = false;
  double redundancy = kUnknown, std_residual = kUnknown, sigma = kUnknown;
  bool sigma_assumed = false;
  bool fails = false;     // it fails the test, named or not
  double test_ratio = 0;  // its test's statistic over the critical value
};
// A reading that fails the test lies too far for one update to carry the
// fit without it to the last digits: the first this many that fail are
// left out by fitting the others again.
inline constexpr size_t kRefitFailing = 8;

// The fit and each constraint's share, each point, then each runway: about
// `center`, or with the center fitted too where it is null. Where some
// points have no sigma, their shared sigma and the fit are found together.
struct Adjusted {
  TurnFit fit;
  std::vector<LeftOut> each;
};
Adjusted adjust_turn(const FitPosition* center, const std::vector<PointWanted>& points,
                     const std::vector<RunwayWanted>& runways, double max_scale_change = kMaxScaleChange);
std::vector<LeftOut> leave_each_out(const FitPosition* center, const std::vector<PointWanted>& points,
                                    const std::vector<RunwayWanted>& runways);

// Where `at` lands turned clockwise by `degrees` about `center`, in exact
// arithmetic of doubles (the stored result differs by the format's rounding).
FitPosition turned(FitPosition at, FitPosition center, double degrees);

// The arc tangent of y / x in degrees, (-180, 180], from double operations and
// the square root alone.
double angle_of(double y, double x);

// The whole number nearest to `value` (halves away from zero), for values
// within the range of a 64-bit integer.
double nearest_whole(double value);

// An angle brought into (-180, 180].
double half_turn_range(double degrees);

}  // namespace scnturn
