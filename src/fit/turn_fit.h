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
  double weight = 1;  // 1 / sigma^2, sigma in FS units; 1 where no sigma was given
};

struct RunwayWanted {
  double from_heading = 0, want_heading = 0;  // degrees
  // The turn asked for is their difference to this many decimals, the most
  // either heading was given with: 156.562 from 126.562 asks for 30 exactly.
  int decimals = 3;
  // 1 / sigma^2, sigma in radians; negative where no sigma was given: the
  // runway then weighs as much as a point at the points' RMS distance.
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

struct TurnFit {
  FitRefusal refusal = FitRefusal::kNone;
  double degrees = 0;        // clockwise, as scnturn's angle
  FitPosition center;        // FS units: the given one or the fitted one
  double runway_weight = 1;  // what a runway counts for, in FS units squared
  // The figures of the fit, from the points (kUnknown where they are too
  // few): the angle's standard error in degrees, the fitted center's in FS
  // units (kUnknown about a given center), and the scale of the best
  // similarity on the same points with the shift free, with its standard
  // error (see similarity.h): reported, never applied; `scale_shown` where
  // it differs from 1 beyond its errors, which the run warns of.
  double angle_se = kUnknown;
  double center_se = kUnknown;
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
// runways (least squares; each runway weighs as much as a point at the
// points' root-mean-square distance from the center, or 1 FS unit with no
// points). Runways alone that all ask for one turn get exactly that turn.
// A point farther than kReadingLimit from the turn refuses it: kFarShift
// where a turn with the center free would carry every point within that,
// kUnfit otherwise.
TurnFit fit_turn_about(FitPosition center, const std::vector<PointWanted>& points,
                       const std::vector<RunwayWanted>& runways, double max_scale_change = kMaxScaleChange);

// The angle and the center together, from two points or more (the runways
// weigh into the angle as above, the distances taken from the points'
// centroid). A point farther than kReadingLimit from the turn refuses it
// (kUnfit); so does a move of the points' middle farther than that and
// farther than twice the farthest point from it, which only a turn about a
// center beyond every point makes (kFarShift).
TurnFit fit_turn_and_center(const std::vector<PointWanted>& points, const std::vector<RunwayWanted>& runways,
                            double max_scale_change = kMaxScaleChange);

// A constraint left out: the fit without it (its best angle, refused or
// not, and the other points' RMS residual in FS units), the constraint's own
// residual against that fit (FS units, or degrees for a runway), and whether
// it stands out: a point off by more than kOutlierRatio times the others'
// RMS and by more than kOutlierDistance, a runway by more than
// kOutlierDegrees beyond its sigma (where one was given).
struct LeftOut {
  bool known = false;  // a fit without it exists
  double degrees = 0, rms = kUnknown, error = 0;
  bool outlier = false;
};
inline constexpr double kOutlierRatio = 3, kOutlierDistance = 0.05, kOutlierDegrees = 1;

// Each point, then each runway, left out in turn, from the fit's arithmetic
// on the positions alone; about `center`, or with the center fitted too
// where it is null. Points are judged among three or more. Up to
// kRefitEach constraints each fit without one is the fit of the others to
// the last bit; beyond, where refitting each would take time growing with
// the square of their number, it is found from the sums of those before
// and after it (to the last digits of rounding), in linear time.
inline constexpr size_t kRefitEach = 1000;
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
