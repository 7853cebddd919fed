#include "fit/constraints_file.h"

#include <cstdio>
#include <map>

namespace scnturn {

namespace {

std::vector<std::string> cells_of(const std::string& line) {
  std::vector<std::string> cells;
  size_t at = 0;
  for (;;) {
    size_t comma = line.find(',', at);
    std::string cell = line.substr(at, comma == std::string::npos ? comma : comma - at);
    while (!cell.empty() && (cell.front() == ' ' || cell.front() == '\t')) cell.erase(0, 1);
    while (!cell.empty() && (cell.back() == ' ' || cell.back() == '\t')) cell.pop_back();
    cells.push_back(cell);
    if (comma == std::string::npos) return cells;
    at = comma + 1;
  }
}

constexpr const char* kColumns[] = {"kind",   "number",       "from_e", "from_n", "want_e",
                                    "want_n", "want_heading", "sigma",  "use"};

}  // namespace

bool read_constraint_rows(const std::string& text, std::vector<ConstraintRow>& rows, std::string& error,
                          std::string* origin) {
  std::map<std::string, size_t> column;                            // by name, from the header
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a byte-order mark
  int line_number = 0;
  for (size_t at = start; at < text.size();) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? end : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (origin != nullptr && line.compare(0, 9, "# origin=") == 0) *origin = line.substr(9);
    if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '#')
      continue;
    std::vector<std::string> cells = cells_of(line);
    if (column.empty()) {
      for (size_t i = 0; i < cells.size(); ++i) column[cells[i]] = i;
      if (column.count("kind") == 0) {
        error = "line " + std::to_string(line_number) + ": the header row names no column \"kind\"";
        return false;
      }
      continue;
    }
    auto cell = [&](const char* name) {
      auto found = column.find(name);
      return found == column.end() || found->second >= cells.size() ? std::string() : cells[found->second];
    };
    ConstraintRow row;
    row.kind = cell("kind");
    row.number = cell("number");
    row.from_e = cell("from_e");
    row.from_n = cell("from_n");
    row.want_e = cell("want_e");
    row.want_n = cell("want_n");
    row.want_heading = cell("want_heading");
    row.sigma = cell("sigma");
    row.want_lat = cell("want_lat");
    row.want_lon = cell("want_lon");
    row.want_lat1 = cell("want_lat1");
    row.want_lon1 = cell("want_lon1");
    row.want_lat2 = cell("want_lat2");
    row.want_lon2 = cell("want_lon2");
    row.line = line_number;
    std::string use = cell("use");
    if (use != "" && use != "0" && use != "1") {
      error = "line " + std::to_string(line_number) + ": use is 1 or 0, not \"" + use + "\"";
      return false;
    }
    row.use = use != "0";
    if (row.kind != "point" && row.kind != "runway") {
      error = "line " + std::to_string(line_number) + ": kind is point or runway, not \"" + row.kind + "\"";
      return false;
    }
    rows.push_back(row);
  }
  if (column.empty()) {
    error = "line 1: no header row (" + std::string(kColumns[0]) + ",number,from_e,...)";
    return false;
  }
  return true;
}

std::string option_value(const ConstraintRow& row) {
  std::string sigma = row.sigma.empty() ? "" : ":" + row.sigma;
  if (row.kind == "runway" && !row.want_lat1.empty())
    return row.number + ":@" + row.want_lat1 + "," + row.want_lon1 + "," + row.want_lat2 + "," +
           row.want_lon2 + sigma;
  if (row.kind == "runway") return row.number + ":" + row.want_heading + sigma;
  if (!row.want_lat.empty())
    return row.from_e + "," + row.from_n + ":@" + row.want_lat + "," + row.want_lon + sigma;
  return row.from_e + "," + row.from_n + ":" + row.want_e + "," + row.want_n + sigma;
}

ConstraintRow row_of_option(bool runway, const std::string& value) {
  ConstraintRow row;
  row.kind = runway ? "runway" : "point";
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    size_t colon = value.find(':', at);
    parts.push_back(value.substr(at, colon == std::string::npos ? colon : colon - at));
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  auto pair = [](const std::string& text, std::string& a, std::string& b) {
    size_t comma = text.find(',');
    a = text.substr(0, comma);
    b = comma == std::string::npos ? "" : text.substr(comma + 1);
  };
  auto ends = [&](const std::string& text) {  // "LAT1,LON1,LAT2,LON2"
    std::string first, rest, second;
    pair(text, row.want_lat1, rest);
    pair(rest, row.want_lon1, second);
    pair(second, row.want_lat2, row.want_lon2);
  };
  if (runway) {
    row.number = parts[0];
    if (parts.size() > 1 && parts[1].compare(0, 1, "@") == 0) {
      ends(parts[1].substr(1));
    } else if (parts.size() > 1) {
      row.want_heading = parts[1];
    }
  } else {
    pair(parts[0], row.from_e, row.from_n);
    if (parts.size() > 1 && parts[1].compare(0, 1, "@") == 0) {
      pair(parts[1].substr(1), row.want_lat, row.want_lon);
    } else if (parts.size() > 1) {
      pair(parts[1], row.want_e, row.want_n);
    }
  }
  if (parts.size() > 2) row.sigma = parts[2];
  return row;
}

std::string constraints_csv(const std::vector<ConstraintRow>& rows, const std::vector<RowResult>& results,
                            const std::string& origin) {
  bool in_degrees = false;
  for (const ConstraintRow& r : rows) in_degrees |= !r.want_lat.empty() || !r.want_lat1.empty();
  std::string csv = origin.empty() ? "" : "# origin=" + origin + "\n";
  for (const char* name : kColumns) csv.append(csv.empty() || csv.back() == '\n' ? "" : ",").append(name);
  csv += ",got_e,got_n,got_heading,error,outlier";
  csv += in_degrees ? ",want_lat,want_lon,want_lat1,want_lon1,want_lat2,want_lon2\n" : "\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    const ConstraintRow& r = rows[i];
    csv += r.kind + "," + r.number + "," + r.from_e + "," + r.from_n + "," + r.want_e + "," + r.want_n + "," +
           r.want_heading + "," + r.sigma + "," + (r.use ? "1" : "0");
    const RowResult& got = results[i];
    char text[200] = ",,,,,";
    if (got.known && r.kind == "runway") {
      std::snprintf(text, sizeof text, ",,,%.6f,%.6f,%d", got.got_heading, got.error, got.outlier ? 1 : 0);
    } else if (got.known) {
      std::snprintf(text, sizeof text, ",%.6f,%.6f,,%.6f,%d", got.got_e, got.got_n, got.error,
                    got.outlier ? 1 : 0);
    }
    csv += text;
    if (in_degrees) {
      for (const std::string* cell :
           {&r.want_lat, &r.want_lon, &r.want_lat1, &r.want_lon1, &r.want_lat2, &r.want_lon2})
        csv.append(",").append(*cell);
    }
    csv += "\n";
  }
  return csv;
}

}  // namespace scnturn
