#include "fit/geodesy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/format.h"
#include "numeric/trig.h"

namespace scnturn {

namespace {

// WGS 84.
constexpr double kA = 6378137.0;
constexpr double kF = 1 / 298.257223563;
constexpr double kB = kA * (1 - kF);
constexpr double kRadian = kPi / 180;

// Every function below takes its sines, cosines and arc tangents from our
// own, so that a position in degrees gives the same FS units on every
// platform, and the same turn.
double sin_of(double r) { return rounded_sin(r); }
double cos_of(double r) { return rounded_cos(r); }

// The reduced latitude's sine and cosine.
void reduced(double lat, double& sin_u, double& cos_u) {
  double tan_u = (1 - kF) * sin_of(lat * kRadian) / cos_of(lat * kRadian);
  cos_u = 1 / std::sqrt(1 + tan_u * tan_u);
  sin_u = tan_u * cos_u;
}

// Vincenty's series in u^2: A and B.
void series(double cos2_alpha, double& a, double& b) {
  double u2 = cos2_alpha * (kA * kA - kB * kB) / (kB * kB);
  a = 1 + u2 / 16384 * (4096 + u2 * (-768 + u2 * (320 - 175 * u2)));
  b = u2 / 1024 * (256 + u2 * (-128 + u2 * (74 - 47 * u2)));
}

double delta_sigma(double b, double sin_s, double cos_s, double cos_2sm) {
  return b * sin_s *
         (cos_2sm + b / 4 *
                        (cos_s * (-1 + 2 * cos_2sm * cos_2sm) -
                         b / 6 * cos_2sm * (-3 + 4 * sin_s * sin_s) * (-3 + 4 * cos_2sm * cos_2sm)));
}

double degrees_of(double radians) { return radians / kRadian; }

}  // namespace

Geodesic geodesic_inverse(GeoPosition from, GeoPosition to) {
  double sin_u1, cos_u1, sin_u2, cos_u2;
  reduced(from.lat, sin_u1, cos_u1);
  reduced(to.lat, sin_u2, cos_u2);
  const double l = (to.lon - from.lon) * kRadian;
  double lambda = l, sin_s = 0, cos_s = 1, sigma = 0, cos2_alpha = 1, cos_2sm = 0, sin_l = 0, cos_l = 1;
  for (int i = 0; i < 200; ++i) {
    sin_l = sin_of(lambda);
    cos_l = cos_of(lambda);
    double x = cos_u2 * sin_l, y = cos_u1 * sin_u2 - sin_u1 * cos_u2 * cos_l;
    sin_s = std::sqrt(x * x + y * y);
    if (sin_s == 0) return {};  // one place
    cos_s = sin_u1 * sin_u2 + cos_u1 * cos_u2 * cos_l;
    sigma = arc_tangent2(sin_s, cos_s);
    double sin_alpha = cos_u1 * cos_u2 * sin_l / sin_s;
    cos2_alpha = 1 - sin_alpha * sin_alpha;
    cos_2sm = cos2_alpha != 0 ? cos_s - 2 * sin_u1 * sin_u2 / cos2_alpha : 0;
    double c = kF / 16 * cos2_alpha * (4 + kF * (4 - 3 * cos2_alpha));
    double next = l + (1 - c) * kF * sin_alpha *
                          (sigma + c * sin_s * (cos_2sm + c * cos_s * (-1 + 2 * cos_2sm * cos_2sm)));
    bool settled = std::fabs(next - lambda) < 1e-13;
    lambda = next;
    if (settled) break;
  }
  sin_l = sin_of(lambda);
  cos_l = cos_of(lambda);
  double a, b;
  series(cos2_alpha, a, b);
  Geodesic g;
  g.metres = kB * a * (sigma - delta_sigma(b, sin_s, cos_s, cos_2sm));
  g.azimuth1 = degrees_of(arc_tangent2(cos_u2 * sin_l, cos_u1 * sin_u2 - sin_u1 * cos_u2 * cos_l));
  g.azimuth2 = degrees_of(arc_tangent2(cos_u1 * sin_l, -sin_u1 * cos_u2 + cos_u1 * sin_u2 * cos_l));
  return g;
}

GeoReached geodesic_direct(GeoPosition from, double azimuth, double metres) {
  double sin_u1, cos_u1;
  reduced(from.lat, sin_u1, cos_u1);
  const double sin_a1 = sin_of(azimuth * kRadian), cos_a1 = cos_of(azimuth * kRadian);
  const double sigma1 = arc_tangent2(sin_u1 / cos_u1, cos_a1);
  const double sin_alpha = cos_u1 * sin_a1, cos2_alpha = 1 - sin_alpha * sin_alpha;
  double a, b;
  series(cos2_alpha, a, b);
  double sigma = metres / (kB * a), sin_s = 0, cos_s = 1, cos_2sm = 0;
  for (int i = 0; i < 200; ++i) {
    cos_2sm = cos_of(2 * sigma1 + sigma);
    sin_s = sin_of(sigma);
    cos_s = cos_of(sigma);
    double next = metres / (kB * a) + delta_sigma(b, sin_s, cos_s, cos_2sm);
    bool settled = std::fabs(next - sigma) < 1e-13;
    sigma = next;
    if (settled) break;
  }
  cos_2sm = cos_of(2 * sigma1 + sigma);
  sin_s = sin_of(sigma);
  cos_s = cos_of(sigma);
  const double tmp = sin_u1 * sin_s - cos_u1 * cos_s * cos_a1;
  double lat = arc_tangent2(sin_u1 * cos_s + cos_u1 * sin_s * cos_a1,
                            (1 - kF) * std::sqrt(sin_alpha * sin_alpha + tmp * tmp));
  double lambda = arc_tangent2(sin_s * sin_a1, cos_u1 * cos_s - sin_u1 * sin_s * cos_a1);
  double c = kF / 16 * cos2_alpha * (4 + kF * (4 - 3 * cos2_alpha));
  double l = lambda - (1 - c) * kF * sin_alpha *
                          (sigma + c * sin_s * (cos_2sm + c * cos_s * (-1 + 2 * cos_2sm * cos_2sm)));
  GeoReached r;
  r.at = {degrees_of(lat), from.lon + degrees_of(l)};
  if (r.at.lon > 180) r.at.lon -= 360;
  if (r.at.lon < -180) r.at.lon += 360;
  r.azimuth = degrees_of(arc_tangent2(sin_alpha, -tmp));
  return r;
}

FitPosition geo_to_fs(const GeoOrigin& origin, GeoPosition p) {
  Geodesic g = geodesic_inverse(origin.geo, p);
  double fs = g.metres / kMetresPerFs, azimuth = g.azimuth1 * kRadian;
  return {origin.at.east + fs * sin_of(azimuth), origin.at.north + fs * cos_of(azimuth)};
}

GeoPosition fs_to_geo(const GeoOrigin& origin, FitPosition p) {
  double de = p.east - origin.at.east, dn = p.north - origin.at.north;
  double metres = std::sqrt(de * de + dn * dn) * kMetresPerFs;
  if (metres == 0) return origin.geo;
  return geodesic_direct(origin.geo, degrees_of(arc_tangent2(de, dn)), metres).at;
}

double grid_bearing_between(const GeoOrigin& origin, GeoPosition from, GeoPosition to) {
  FitPosition a = geo_to_fs(origin, from), b = geo_to_fs(origin, to);
  double bearing = degrees_of(arc_tangent2(b.east - a.east, b.north - a.north));
  return bearing < 0 ? bearing + 360 : bearing;
}

double grid_bearing(const GeoOrigin& origin, GeoPosition at, double true_bearing) {
  // The chord between places either side is parallel to the tangent but
  // for the change of the image's curvature along it, far below a
  // millionth of a degree over 512 metres; and it is long enough that
  // Vincenty's micrometres leave the same there.
  const double metres = kMetresPerFs;
  GeoPosition behind = geodesic_direct(at, true_bearing + 180, metres).at;
  GeoPosition ahead = geodesic_direct(at, true_bearing, metres).at;
  return grid_bearing_between(origin, behind, ahead);
}

double meridian_convergence(const GeoOrigin& origin, GeoPosition at) {
  return -half_turn_range(grid_bearing(origin, at, 0));
}

namespace {

// The numbers of a text in degrees: up to three of them (degrees, minutes,
// seconds), the hemisphere letter and the sign ('-', '+' or none); false for
// anything else in it.
struct DegreeParts {
  double values[3] = {0, 0, 0};
  int count = 0;
  char hemisphere = 0;
  char sign = 0;
};

bool is_separator(const std::string& t, size_t i, size_t& length) {
  static const char* const kMarks[] = {"\xC2\xB0", "\xE2\x80\xB2", "\xE2\x80\xB3", "d", "'", "\"", " "};
  for (const char* mark : kMarks) {
    size_t n = std::strlen(mark);
    if (t.compare(i, n, mark) == 0) {
      length = n;
      return true;
    }
  }
  return false;
}

bool split_degrees(const std::string& t, DegreeParts& parts) {
  size_t i = 0;
  auto hemisphere = [&](char c) {
    char up = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return up == 'N' || up == 'S' || up == 'E' || up == 'W' ? up : 0;
  };
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) parts.sign = t[i++];
  // The sector files' form: a letter, then degrees.minutes.seconds.
  if (i < t.size() && hemisphere(t[i]) != 0 && t.find('.') != std::string::npos &&
      std::count(t.begin(), t.end(), '.') >= 2) {
    parts.hemisphere = hemisphere(t[i++]);
    for (; parts.count < 3 && i < t.size(); ++parts.count) {
      size_t dot = parts.count < 2 ? t.find('.', i) : std::string::npos;
      std::string number = t.substr(i, dot == std::string::npos ? dot : dot - i);
      char* end = nullptr;
      parts.values[parts.count] = std::strtod(number.c_str(), &end);
      if (number.empty() || *end != '\0' || number.find_first_not_of("0123456789.") != std::string::npos)
        return false;
      i = dot == std::string::npos ? t.size() : dot + 1;
    }
    return parts.count == 3 && i == t.size();
  }
  while (i < t.size()) {
    size_t length = 0;
    if (is_separator(t, i, length)) {
      i += length;
      continue;
    }
    if (hemisphere(t[i]) != 0 && i + 1 == t.size()) {
      parts.hemisphere = hemisphere(t[i++]);
      break;
    }
    size_t start = i;
    while (i < t.size() && ((t[i] >= '0' && t[i] <= '9') || t[i] == '.')) ++i;
    if (i == start || parts.count == 3) return false;
    std::string number = t.substr(start, i - start);
    char* end = nullptr;
    parts.values[parts.count++] = std::strtod(number.c_str(), &end);
    if (*end != '\0') return false;
  }
  return parts.count > 0;
}

}  // namespace

bool parse_degrees(const std::string& text, bool latitude, double& degrees, std::string& error) {
  DegreeParts parts;
  const char* what = latitude ? "latitude" : "longitude";
  if (!split_degrees(text, parts) || (parts.count > 1 && (parts.values[1] >= 60 || parts.values[2] >= 60))) {
    error = "\"" + text + "\" is no " + what + " (47.4502, 47.4502N, 47°27'00.72\"N or N047.27.00.720)";
    return false;
  }
  char h = parts.hemisphere;
  if (h != 0 && ((latitude && h != 'N' && h != 'S') || (!latitude && h != 'E' && h != 'W'))) {
    error = "\"" + text + "\": a " + std::string(what) + " is " + (latitude ? "N or S" : "E or W");
    return false;
  }
  // Each says the side alone: "-122.3W" may be West, the sign typed out of
  // habit, or East, the sign turning the letter. Refused, not guessed.
  if (h != 0 && parts.sign != 0) {
    error = "\"" + text + "\": a sign and a hemisphere letter together (" +
            (latitude ? "47.4502S or -47.4502" : "122.3088W or -122.3088") + ", not both)";
    return false;
  }
  double d = parts.values[0] + parts.values[1] / 60 + parts.values[2] / 3600;
  if (parts.sign == '-' || h == 'S' || h == 'W') d = -d;
  double limit = latitude ? 90 : 180;
  if (!(d >= -limit && d <= limit)) {
    error = "\"" + text + "\": a " + std::string(what) + " lies from -" + (latitude ? "90" : "180") + " to " +
            (latitude ? "90" : "180") + " degrees";
    return false;
  }
  degrees = d;
  return true;
}

bool parse_geo(const std::string& text, GeoPosition& p, std::string& error) {
  size_t comma = text.find(',');
  if (comma == std::string::npos) {
    error = "\"" + text + "\" is no LAT,LON";
    return false;
  }
  return parse_degrees(text.substr(0, comma), true, p.lat, error) &&
         parse_degrees(text.substr(comma + 1), false, p.lon, error);
}

std::string geo_text(GeoPosition p) {
  char text[80];
  std::snprintf(text, sizeof text, "%.7f%c %.7f%c", std::fabs(p.lat), p.lat < 0 ? 'S' : 'N', std::fabs(p.lon),
                p.lon < 0 ? 'W' : 'E');
  return text;
}

}  // namespace scnturn
