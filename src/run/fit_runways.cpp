/*
 * Builds the messages for runway headings that clash with the scene or with the other readings.
 * Both hint forms are cut from the option's text as typed, so the mend keeps the author's own
 * digits. The turn-over check only reports, while the disagreement check also returns true to tell
 * its caller that the fit is refused.
 */
#include "run/fit_runways.h"

#include <cmath>
#include <cstdio>

#include "fit/runway_ends.h"
#include "listing/fast_format.h"
#include "listing/listing.h"
#include "run/command_line.h"

namespace scnturn {

namespace {

// Past a quarter turn a runway points more the other end's way than its own.
constexpr double kTurnedOver = 90;

std::string fixed(double value, int decimals) {
  char text[330];
  return {text, format_fixed(text, value, decimals)};
}

std::string two_digits(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", number);
  return text;
}

// The digits after a number's point: the mend has as many as the heading typed.
int decimals_of(const std::string& number) {
  // "306.562" has its point at index 3 and 7 characters, so 7 - 3 - 1 gives 3; a number without a
  // point gives 0.
  size_t point = number.find('.');
  if (point == std::string::npos) return 0;
  size_t end = number.find_first_not_of("0123456789", point + 1);
  return static_cast<int>((end == std::string::npos ? number.size() : end) - point - 1);
}

// "13:@A,B,C,D[:SIGMA]" with its two ends the other way round.
std::string ends_swapped(const std::string& text) {
  size_t at = text.find(":@"), sigma = text.find(':', at + 2);
  // Without a sigma the count passed is npos, which takes the rest of the text.
  std::string ends = text.substr(at + 2, sigma == std::string::npos ? sigma : sigma - at - 2);
  // The second comma parts the two ends: "1,2,3,4" splits into "1,2" and "3,4", and comes back as
  // "3,4,1,2".
  size_t middle = ends.find(',', ends.find(',') + 1);
  return text.substr(0, at + 2) + ends.substr(middle + 1) + "," + ends.substr(0, middle) +
         (sigma == std::string::npos ? "" : text.substr(sigma));
}

}  // namespace

std::string turned_over_hint(const FitOptions::Runway& runway) {
  const std::string other = " or runway " + two_digits(other_end_number(runway.number)) + "?";
  if (runway.by_ends)
    return "did you mean --runway=" + ends_swapped(runway.text) + " (its ends swapped)," + other;
  size_t colon = runway.text.find(':'), sigma = runway.text.find(':', colon + 1);
  std::string heading = runway.text.substr(colon + 1, sigma == std::string::npos ? sigma : sigma - colon - 1);
  std::string magnetic;
  // The M comes off before the number is read and its decimals counted, and goes back on in its
  // typed case.
  if (!heading.empty() && (heading.back() == 'M' || heading.back() == 'm')) {
    magnetic = heading.substr(heading.size() - 1);
    heading.pop_back();
  }
  // fmod keeps the sign of its dividend, so a negative result needs a full turn added: -53.4 - 180
  // gives -233.4, then 126.6. A typed 720 gives 540, then 180.
  double opposite = std::fmod(decimal_value(heading.c_str()) - 180, 360.0);
  if (opposite < 0) opposite += 360;
  return "did you mean " + fixed(opposite, decimals_of(heading)) + magnetic + "," + other;
}

void warn_turned_over(RunContext& ctx, const FitOptions::Runway& runway,
                      const std::vector<Constraint>& found) {
  for (const Constraint& c : found) {
    double turn = asked_turn(c);
    // Exactly 90 degrees passes without a warning, and the negated test also skips a turn that is
    // NaN.
    if (!(std::fabs(turn) > kTurnedOver)) continue;
    explain(ctx, "--runway=%s turns the scene by %s degrees: %s", runway.text.c_str(),
            shortest_text(turn).c_str(), turned_over_hint(runway).c_str());
    return;
  }
}

bool refuse_disagreeing_runways(RunContext& ctx, const std::vector<Constraint>& constraints, double degrees) {
  const RunwayDisagreement d = disagreeing_runway(constraints, degrees);
  // No worst runway means no disagreement, and nothing is printed.
  if (d.worst == nullptr) return false;
  const std::string limits = "more than " + shortest_text(kDisagreeSigmas) + " sigmas (" +
                             shortest_text(d.sigma) + " degrees" + (d.worst->sigma > 0 ? "" : ", assumed") +
                             ") and more than " + shortest_text(kDisagreeDegrees) + " degrees";
  const std::string off = fixed(std::fabs(d.residual), 3);
  if (d.other != nullptr) {
    explain(ctx,
            "--runway=%s asks for a turn of %s degrees and --runway=%s for %s: no turn agrees with both, the "
            "best leaving the first %s degrees off, %s",
            d.worst->text.c_str(), shortest_text(d.turn).c_str(), d.other->text.c_str(),
            shortest_text(d.other_turn).c_str(), off.c_str(), limits.c_str());
  } else {
    explain(
        ctx,
        "--runway=%s asks for a turn of %s degrees, which the other readings do not: the best turn leaves "
        "it %s degrees off, %s",
        d.worst->text.c_str(), shortest_text(d.turn).c_str(), off.c_str(), limits.c_str());
  }
  return true;
}

}  // namespace scnturn
