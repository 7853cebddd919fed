#include "fit/fit_report.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "fit/angle_text.h"
#include "image/format.h"
#include "listing/fast_format.h"
#include "listing/listing.h"

namespace scnturn {

namespace {

// Each kind of quantity has its decimals, in the text (as the listing prints
// it) and in JSON (to a millionth, past what the file stores).
enum class Quantity {
  kPosition,       // FS units
  kHeading,        // degrees
  kListedHeading,  // a stored heading, as the listing prints it
  kDistance,       // FS units
  kMetres,
  kScale,  // a ratio
};

struct Form {
  bool json;
};
constexpr Form kText{false}, kJson{true};

std::string number(double value, Quantity q, Form form) {
  if (form.json && !std::isfinite(value)) return "null";  // JSON has no NaN and no infinity
  int decimals = 0;
  switch (q) {
    case Quantity::kPosition:
    case Quantity::kDistance:
      decimals = form.json ? 6 : 5;
      break;
    case Quantity::kHeading:
      decimals = form.json ? 6 : 3;
      break;
    case Quantity::kListedHeading:
      decimals = 3;
      break;
    case Quantity::kMetres:
      decimals = form.json ? 3 : 1;
      break;
    case Quantity::kScale:
      decimals = form.json ? 6 : 5;
      break;
  }
  char text[330];
  return std::string(text, format_fixed(text, value, decimals));
}

// Whole internal units, as the /N and /E switches take them.
std::string whole(double internal, Form form = kText) {
  if (form.json && !std::isfinite(internal)) return "null";
  char text[330];
  return std::string(text, format_fixed(text, internal, 0));
}

// How the text writes a name: on a terminal its control characters shown as
// '?', as scnturn's listing shows them; then quoted for the shell the
// commands are pasted into.
struct Names {
  TextStyle style;
  std::string shown(const std::string& name) const {
    if (!style.on_terminal) return name;
    auto room = std::make_unique<ShownName>();
    return terminal_name(name.c_str(), *room);
  }
  std::string word(const std::string& w) const { return command_word(shown(w), style.shell); }
  std::string text(const std::string& name) const { return name_in_text(shown(name), style.shell); }
};

std::string center_text(const FitReport& r, const Names& names) {
  if (!r.have_center) return "Center of rotation: no center\n";
  if (r.center == FitReport::Center::kEach)
    return "Center of rotation: each static file's own header center, and its .DY1's the same\n";
  std::string said = r.center == FitReport::Center::kHeader
                         ? "from the header of " + names.text(r.center_file)
                     : r.center == FitReport::Center::kFit ? std::string("fitted")
                                                           : std::string("as given");
  return "Center of rotation: North " + number(r.north / kInternalPerFs, Quantity::kPosition, kText) +
         ", East " + number(r.east / kInternalPerFs, Quantity::kPosition, kText) + " FS units (/N" +
         whole(r.north) + " /E" + whole(r.east) + "), " + said + "\n";
}

// A runway named by another number than the one stored: by its other end,
// or as 36 where it is stored as 00 (or the other way round).
std::string named_as(const Constraint& c) {
  if (c.number_given < 0 || c.number_given == c.number) return "";
  char text[40];
  std::snprintf(text, sizeof text, " (named %02d%s)", c.number_given, c.other_end ? ", its other end" : "");
  return text;
}

// Where the meridian convergence at a runway turned its wanted heading by
// more than the report's eye would ever miss.
std::string convergence_text(const Constraint& c) {
  if (!(std::fabs(c.convergence) > kConvergenceShown)) return "";
  return " in the grid (its North " + number(std::fabs(c.convergence), Quantity::kHeading, kText) +
         " degrees " + (c.convergence > 0 ? "East" : "West") + " of true North)";
}

std::string constraint_text(const FitReport& r, const Constraint& c, const Names& names) {
  if (c.runway) {
    std::string head = std::string("Runway ") + (c.number < 10 ? "0" : "") + std::to_string(c.number) +
                       named_as(c) + ": heading " + number(c.from_heading, Quantity::kHeading, kText) +
                       ", wanted " + number(c.want_heading, Quantity::kHeading, kText) + convergence_text(c);
    if (!r.have_residuals) return head + ": no turn to give it\n";
    return head + ", now " + number(c.got_heading, Quantity::kHeading, kText) + ": off by " +
           number(c.error, Quantity::kHeading, kText) + " degrees" +
           (c.used ? "" : " (left out of the fit)") + "\n";
  }
  auto at = [&r](FitPosition p) {
    std::string text = "E " + number(p.east, Quantity::kPosition, kText) + ", N " +
                       number(p.north, Quantity::kPosition, kText);
    return r.have_origin ? text + " (" + geo_text(fs_to_geo(r.origin, p)) + ")" : text;
  };
  std::string where = c.snapped
                          ? c.snapped_to + names.text(r.files[c.at.file].input)
                          : "nothing stored within " + shortest_text(kSnapDistance) + " FS units: as given";
  std::string from = "E " + number(c.from.east, Quantity::kPosition, kText) + ", N " +
                     number(c.from.north, Quantity::kPosition, kText);
  std::string head = "Point " + from + " (" + where + "): wanted " + at(c.want);
  if (!r.have_residuals) return head + ": no turn to land it\n";
  return head + ", now " + at(c.got) + ": off by " + number(c.error, Quantity::kDistance, kText) +
         " FS units (" + number(c.error * kMetresPerFs, Quantity::kMetres, kText) + " m)" +
         (c.used ? "" : " (left out of the fit)") + "\n";
}

std::string command_text(const FitReport& r, const ReportedFile& f, const Names& names) {
  std::string line = "scnturn";
  for (const std::string& w : f.command) line.append(1, ' ').append(names.word(w));
  const std::string comment = std::string("   ") + comment_start(names.style.shell);
  if (f.status != 0) {
    line += comment + names.text(f.input) + ": not turned, exit " + std::to_string(f.status);
  } else if (f.written) {
    line += comment + "written to " + names.text(f.output);
  } else if (f.kept) {
    line += comment + "not written: " + names.text(f.output) + " exists (--no-clobber)";
  } else if (!r.apply) {
    line += comment + "in the folder of " + names.text(f.input);
  }
  return line + "\n";
}

// The shortest text that reads back as the value; in JSON, null for one
// that is not finite.
std::string shortest_json(double value) { return std::isfinite(value) ? shortest_text(value) : "null"; }

std::string position_json(FitPosition p) {
  return "[" + number(p.east, Quantity::kPosition, kJson) + ", " +
         number(p.north, Quantity::kPosition, kJson) + "]";
}

// Whether a constraint stands out, and the fit without it.
std::string without_json(const Constraint& c) {
  std::string json = std::string(", \"use\": ") + (c.used ? "true" : "false") +
                     ", \"outlier\": " + (c.without.outlier ? "true" : "false") + ", \"without\": ";
  json += !c.without.known ? std::string("null")
                           : "{\"angle\": " + shortest_json(c.without.degrees) +
                                 ", \"rms\": " + number(c.without.rms, Quantity::kDistance, kJson) + "}";
  return json + ", \"std_residual\": " + number(c.without.std_residual, Quantity::kScale, kJson) +
         ", \"redundancy\": " + number(c.without.redundancy, Quantity::kScale, kJson) + ", \"sigma\": " +
         number(c.without.sigma, c.runway ? Quantity::kHeading : Quantity::kDistance, kJson) +
         ", \"sigma_assumed\": " + (c.without.sigma_assumed ? "true" : "false");
}

// How to fit without a constraint: the command line that leaves out the
// arguments that gave it, or for a constraints file's row how to leave it out.
std::string refit_text(const FitReport& r, const Constraint& c, const Names& names) {
  if (c.words == 0 ? c.row_file.empty() : r.command.empty()) return "";  // a report made by hand
  if (c.words == 0)
    return "; to fit without it, set its use to 0 (line " + std::to_string(c.row_line) + " of " +
           names.text(c.row_file) + ")";
  std::string line = "; to fit without it: scnfit";
  for (size_t k = 1; k < r.command.size(); ++k)
    if (k < static_cast<size_t>(c.order) || k >= static_cast<size_t>(c.order) + static_cast<size_t>(c.words))
      line.append(1, ' ').append(names.word(r.command[k]));
  return line;
}

// What the text says of a constraint that stands out, by the name the
// author gave it (the n-th given where it has none).
std::string outlier_text(const FitReport& r, const Constraint& c, size_t n, const Names& names) {
  std::string what =
      !c.name.empty() ? c.name : std::string(c.runway ? "runway " : "point ") + std::to_string(n);
  std::string off = c.runway
                        ? number(c.without.error, Quantity::kHeading, kText) + " degrees off the others' turn"
                        : "off by " + number(c.without.error, Quantity::kDistance, kText) +
                              " FS units where the others' RMS is " +
                              number(c.without.rms, Quantity::kDistance, kText);
  std::string rms = std::isnan(c.without.rms)
                        ? ""
                        : ", RMS " + number(c.without.rms, Quantity::kDistance, kText) + " FS units";
  return what + " looks wrong: " + off + "; without it: angle " + shortest_text(c.without.degrees) +
         " degrees" + rms + refit_text(r, c, names) + "\n";
}

std::string constraint_json(const FitReport& r, const Constraint& c) {
  const bool known = r.have_residuals;
  auto or_null = [known](const std::string& text) { return known ? text : std::string("null"); };
  if (c.runway) {
    return "{\"kind\": \"runway\", \"number\": " + std::to_string(c.number) +
           ", \"from\": " + number(c.from_heading, Quantity::kHeading, kJson) +
           ", \"want\": " + number(c.want_heading, Quantity::kHeading, kJson) +
           (r.have_origin ? ", \"convergence\": " + number(c.convergence, Quantity::kHeading, kJson) : "") +
           ", \"got\": " + or_null(number(c.got_heading, Quantity::kHeading, kJson)) +
           ", \"error\": " + or_null(number(c.error, Quantity::kHeading, kJson)) + without_json(c) + "}";
  }
  auto degrees_json = [](double degrees) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9f", degrees);
    return std::isfinite(degrees) ? std::string(text) : std::string("null");
  };
  auto geo_json = [&](FitPosition p) {
    GeoPosition g = fs_to_geo(r.origin, p);
    return "[" + degrees_json(g.lat) + ", " + degrees_json(g.lon) + "]";
  };
  std::string geo = r.have_origin ? ", \"want_geo\": " + geo_json(c.want) +
                                        ", \"got_geo\": " + (known ? geo_json(c.got) : std::string("null"))
                                  : "";
  return "{\"kind\": \"point\", \"from\": " + position_json(c.from) + ", \"want\": " + position_json(c.want) +
         ", \"got\": " + or_null(position_json(c.got)) + geo +
         ", \"error\": " + or_null(number(c.error, Quantity::kDistance, kJson)) +
         ", \"error_m\": " + or_null(number(c.error * kMetresPerFs, Quantity::kMetres, kJson)) +
         ", \"snapped\": " +
         (c.snapped ? json_text(c.snapped_to + r.files[c.at.file].input) : std::string("null")) +
         without_json(c) + "}";
}

std::string file_json(const ReportedFile& f) {
  std::string line = "{\"input\": " + json_text(f.input) + ", \"outputs\": [" + json_text(f.output) +
                     "], \"written\": " + (f.written ? "true" : "false") +
                     ", \"status\": " + std::to_string(f.status) + ", \"command\": [";
  for (size_t a = 0; a < f.command.size(); ++a)
    line.append(a > 0 ? ", " : "").append(json_text(f.command[a]));
  line += "]";
  if (f.kept) line += ", \"kept\": true";
  if (f.own_center) line += ", \"north\": " + whole(f.north, kJson) + ", \"east\": " + whole(f.east, kJson);
  return line + "}";
}

// A JSON list of items under its name, one a line, each handed to `put`.
template <typename Item, typename Write>
void put_json_list(const char* name, const std::vector<Item>& items, Write write, const PutText& put,
                   bool last) {
  put(std::string("  \"") + name + "\": [");
  for (size_t i = 0; i < items.size(); ++i) put((i == 0 ? "\n    " : ",\n    ") + write(items[i]));
  put(std::string(items.empty() ? "]" : "\n  ]") + (last ? "\n" : ",\n"));
}

const char* center_kind(FitReport::Center center) {
  switch (center) {
    case FitReport::Center::kHeader:
      return "header";
    case FitReport::Center::kFit:
      return "fit";
    case FitReport::Center::kEach:
      return "each";
    case FitReport::Center::kGiven:
      break;
  }
  return "given";
}

}  // namespace

// The fit's figures in a line, each unknown one said so.
static std::string figures_text(const FitReport& r) {
  auto or_why = [](double v, const std::string& text, const char* why) {
    return std::isfinite(v) ? text : std::string(why);
  };
  auto fs = [](double v) { return number(v, Quantity::kDistance, kText); };
  const std::string center =
      r.center != FitReport::Center::kFit
          ? std::string("none (a center not fitted)")
          : or_why(r.center_se_north,
                   "North " + fs(r.center_se_north) + ", East " + fs(r.center_se_east) +
                       " FS units (ellipse " + fs(r.center_ellipse.major) + " by " +
                       fs(r.center_ellipse.minor) + ", its major axis at " +
                       number(r.center_ellipse.bearing, Quantity::kHeading, kText) + " degrees)",
                   "unknown (too few points, or no turn)");
  return "Fit: RMS " +
         or_why(r.rms,
                fs(r.rms) + " FS units (" + number(r.rms * kMetresPerFs, Quantity::kMetres, kText) + " m)",
                "none (no point)") +
         "; sigma0 " + or_why(r.sigma0, fs(r.sigma0) + " FS units", "unknown (too few points)") +
         "; variance factor " +
         or_why(r.variance_factor, number(r.variance_factor, Quantity::kScale, kText),
                "unknown (no redundancy)") +
         "; the angle's standard error " +
         or_why(r.angle_se, number(r.angle_se, Quantity::kHeading, kText) + " degrees",
                "unknown (too few readings)") +
         "; the center's " + center + "; scale " +
         or_why(r.scale,
                number(r.scale, Quantity::kScale, kText) +
                    or_why(r.scale_se, " \xC2\xB1 " + number(r.scale_se, Quantity::kScale, kText), ""),
                "unknown (fewer than two points)") +
         " (not applied)\n";
}

// The sigmas the fit assumed or estimated for the readings given none.
static std::string sigmas_text(const FitReport& r) {
  std::string said;
  if (std::isfinite(r.point_sigma))
    said += std::string("the points' ") +
            (r.point_sigma_estimated ? "estimated from their residuals" : "assumed") + ", " +
            number(r.point_sigma, Quantity::kDistance, kText) + " FS units";
  if (std::isfinite(r.heading_sigma))
    said += (said.empty() ? "" : "; ") + std::string("the runways' assumed, ") +
            number(r.heading_sigma, Quantity::kHeading, kText) + " degrees";
  return said.empty() ? said : "Sigmas not given: " + said + "\n";
}

// A figure in JSON: its number, or null.
static std::string figure_json(double v, Quantity q) { return number(v, q, kJson); }

std::string report_text(const FitReport& r, const TextStyle& style) {
  std::string text;
  put_report_text(r, style, [&](const std::string& piece) { text += piece; });
  return text;
}

std::string report_json(const FitReport& r) {
  std::string json;
  put_report_json(r, [&](const std::string& piece) { json += piece; });
  return json;
}

void put_report_text(const FitReport& r, const TextStyle& style, const PutText& put) {
  Names names{style};
  std::string text = center_text(r, names);
  for (const Constraint& c : r.constraints) text += constraint_text(r, c, names);
  for (size_t i = 0; i < r.constraints.size(); ++i)
    if (r.constraints[i].without.outlier) text += outlier_text(r, r.constraints[i], i + 1, names);
  if (!r.angle_given && r.have_angle) text += figures_text(r) + sigmas_text(r);
  if (!r.refusal.empty()) {
    if (r.have_angle) text += "Best angle: " + shortest_text(r.degrees) + " degrees, not applied\n";
    put(text + "No turn: " + r.refusal + " (exit " + std::to_string(r.status) + ")\n");
    return;
  }
  text += "Angle: " + r.angle_text + " degrees";
  if (!r.angle_given) text += " (fitted: " + shortest_text(r.degrees) + ")";
  put(text + "\n");
  for (const ReportedFile& f : r.files) put(command_text(r, f, names));
}

void put_report_json(const FitReport& r, const PutText& put) {
  const bool refused = !r.refusal.empty();
  std::string json = "{\n";
  json += "  \"angle\": " + (r.have_angle ? shortest_json(r.degrees) : "null") + ",\n";
  json += "  \"angle_text\": " + (refused ? "null" : json_text(r.angle_text)) + ",\n";
  const bool one_center = r.have_center && r.center != FitReport::Center::kEach;
  json += "  \"north\": " + (one_center ? whole(r.north, kJson) : "null") + ",\n";
  json += "  \"east\": " + (one_center ? whole(r.east, kJson) : "null") + ",\n";
  json +=
      "  \"center\": " + (r.have_center ? "\"" + std::string(center_kind(r.center)) + "\"" : "null") + ",\n";
  json += "  \"rms\": " + figure_json(r.rms, Quantity::kDistance) + ",\n";
  json += "  \"angle_se\": " + figure_json(r.angle_se, Quantity::kHeading) + ",\n";
  json +=
      "  \"center_se\": " +
      (std::isfinite(r.center_se_north) ? "[" + figure_json(r.center_se_north, Quantity::kDistance) + ", " +
                                              figure_json(r.center_se_east, Quantity::kDistance) + "]"
                                        : std::string("null")) +
      ",\n";
  json += "  \"center_ellipse\": " +
          (std::isfinite(r.center_ellipse.major)
               ? "{\"major\": " + figure_json(r.center_ellipse.major, Quantity::kDistance) +
                     ", \"minor\": " + figure_json(r.center_ellipse.minor, Quantity::kDistance) +
                     ", \"bearing\": " + figure_json(r.center_ellipse.bearing, Quantity::kHeading) + "}"
               : std::string("null")) +
          ",\n";
  json += "  \"sigma0\": " + figure_json(r.sigma0, Quantity::kDistance) + ",\n";
  json += "  \"variance_factor\": " + figure_json(r.variance_factor, Quantity::kScale) + ",\n";
  json += "  \"scale\": " + figure_json(r.scale, Quantity::kScale) + ",\n";
  json += "  \"scale_se\": " + figure_json(r.scale_se, Quantity::kScale) + ",\n";
  json += "  \"status\": " + std::to_string(r.status) + ",\n";
  json += "  \"refusal\": " + (refused ? json_text(r.refusal) : "null") + ",\n";
  put(json);
  put_json_list("warnings", r.warnings, json_text, put, false);
  put_json_list(
      "runways", r.runways,
      [&](const StoredRunway& w) {
        return "{\"file\": " + json_text(r.files[w.file].input) +
               ", \"number\": " + std::to_string(w.number) +
               ", \"heading\": " + number(w.heading, Quantity::kListedHeading, kJson) +
               ", \"at\": " + position_json(w.at) + "}";
      },
      put, false);
  put_json_list(
      "constraints", r.constraints, [&](const Constraint& c) { return constraint_json(r, c); }, put, false);
  put_json_list("files", r.files, file_json, put, true);
  put("}\n");
}

std::string json_text(const std::string& text) {
  std::string out = "\"";
  const auto* p = reinterpret_cast<const unsigned char*>(text.c_str());
  for (size_t i = 0; i < text.size();) {
    unsigned c = p[i];
    size_t letter = c >= 0x80 ? utf8_length(p + i) : 1;
    char code[8];
    if (c >= 0x80 && letter == 0) {
      std::snprintf(code, sizeof code, "\\u%04x", 0xDC00 + c);
      out += code;
      ++i;
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(code, sizeof code, "\\u%04x", c);
      out += code;
      ++i;
    } else {
      out.append(text, i, letter);
      i += letter;
    }
  }
  return out + "\"";
}

}  // namespace scnturn
