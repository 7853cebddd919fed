#include "fit/constraints_file.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>

namespace scnturn {

namespace {

constexpr const char* kColumns[] = {"kind",   "number",       "from_e", "from_n", "want_e",
                                    "want_n", "want_heading", "sigma",  "use"};
constexpr const char* kResults[] = {"got_e", "got_n", "got_heading", "error", "outlier"};
constexpr const char* kDegrees[] = {"want_lat",  "want_lon",  "want_lat1",
                                    "want_lon1", "want_lat2", "want_lon2"};

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

template <size_t N>
bool is_in(const char* const (&list)[N], const std::string& name) {
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}
bool is_known(const std::string& name) {
  return is_in(kColumns, name) || is_in(kResults, name) || is_in(kDegrees, name);
}

// The row's own cell of a column scnfit reads (by its lower-case name).
template <typename Row>
auto field_of(Row& row, const std::string& name) -> decltype(&row.number) {
  decltype(&row.number) fields[] = {&row.number,   &row.from_e,       &row.from_n,    &row.want_e,
                                    &row.want_n,   &row.want_heading, &row.sigma,     &row.want_lat,
                                    &row.want_lon, &row.want_lat1,    &row.want_lon1, &row.want_lat2,
                                    &row.want_lon2};
  const char* names[] = {"number",       "from_e",    "from_n",   "want_e",   "want_n",
                         "want_heading", "sigma",     "want_lat", "want_lon", "want_lat1",
                         "want_lon1",    "want_lat2", "want_lon2"};
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
    if (name == names[i]) return fields[i];
  return nullptr;
}

struct Cell {
  std::string text;
  bool quoted = false;
};

// One record of the text: a comment or blank line, or a row's cells.
struct Record {
  bool comment = false;
  std::string raw;  // a comment's or blank line's text
  std::vector<Cell> cells;
  int line = 0;  // where it begins
};

// Reads the text record by record. Where the text holds a line feed, a
// line ends there (after an optional CR) and a CR elsewhere is a character
// of its cell; where it holds none, each CR ends a line (old Mac files).
struct Records {
  const std::string& text;
  size_t at = 0;
  int line = 1;
  bool lf_ends = text.find('\n') != std::string::npos;

  // The length of the line end at `i`, 0 where none is.
  size_t line_end(size_t i) const {
    if (i >= text.size()) return 0;
    if (lf_ends)
      return text[i] == '\n' ? 1 : text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 0;
    return text[i] == '\r' ? 1 : 0;
  }
  bool next(Record& r, std::string& error);
  bool quoted_cell(Cell& cell, std::string& error);
};

bool Records::quoted_cell(Cell& cell, std::string& error) {
  const int started = line;
  cell.quoted = true;
  for (++at;; ++at) {
    if (at >= text.size()) {
      error = "line " + std::to_string(started) + ": a quoted cell is not closed";
      return false;
    }
    if (text[at] == '"' && at + 1 < text.size() && text[at + 1] == '"') {
      cell.text += '"';
      ++at;
    } else if (text[at] == '"') {
      ++at;
      break;
    } else {
      if (size_t end = line_end(at)) {
        cell.text.append(text, at, end);
        at += end - 1;
        ++line;
        continue;
      }
      cell.text += text[at];
    }
  }
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (at < text.size() && text[at] != ',' && line_end(at) == 0) {
    error = "line " + std::to_string(line) + ": text after a quoted cell's closing quote";
    return false;
  }
  return true;
}

bool Records::next(Record& r, std::string& error) {
  r = Record();
  r.line = line;
  size_t first = at;
  while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) ++first;
  if (first >= text.size() || line_end(first) != 0 || text[first] == '#') {
    r.comment = true;
    size_t end = first;
    while (end < text.size() && line_end(end) == 0) ++end;
    r.raw = text.substr(at, end - at);
    at = end + line_end(end);
    ++line;
    return true;
  }
  for (;;) {
    Cell cell;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    if (at < text.size() && text[at] == '"') {
      if (!quoted_cell(cell, error)) return false;
    } else {
      // A quote inside an unquoted cell (47°27'17.78"N) is a character of it.
      while (at < text.size() && text[at] != ',' && line_end(at) == 0) cell.text += text[at++];
      while (!cell.text.empty() && (cell.text.back() == ' ' || cell.text.back() == '\t'))
        cell.text.pop_back();
    }
    r.cells.push_back(cell);
    if (at < text.size() && text[at] == ',') {
      ++at;
      continue;
    }
    at += line_end(at);
    ++line;
    return true;
  }
}

// Why a cell cannot be read in its column, or empty.
std::string refusal_of(const Cell& cell, const std::string& name) {
  bool known = is_known(name);
  for (unsigned char c : cell.text) {
    bool line_break = (c == '\r' || c == '\n' || c == '\t') && cell.quoted && !known;
    if ((c < 0x20 || c == 0x7F) && !line_break) {
      char said[80];
      std::snprintf(said, sizeof said, "a control character (0x%02X) in the cell", unsigned{c});
      return said;
    }
  }
  if (!known || name == "kind" || name == "use") return "";
  for (char c : std::string(":,@"))
    if (cell.text.find(c) != std::string::npos)
      return std::string("a '") + c + "' in \"" + cell.text + "\", which no number or position holds";
  return "";
}

// The header's columns, or false with `error` for two of one name or none
// named "kind".
bool read_header(const Record& r, ConstraintsFile& file, std::string& error) {
  std::set<std::string> named;
  for (const Cell& cell : r.cells) {
    std::string name = lower(cell.text);
    if (!name.empty() && !named.insert(name).second) {
      error = "line " + std::to_string(r.line) + ": the column \"" + cell.text + "\" is named twice";
      return false;
    }
    file.columns.push_back(cell.text);
  }
  if (named.count("kind") == 0) {
    error = "line " + std::to_string(r.line) + ": the header row names no column \"kind\"";
    return false;
  }
  return true;
}

bool read_row(const Record& r, ConstraintsFile& file, ConstraintRow& row, std::string& error) {
  const std::string at = "line " + std::to_string(r.line);
  row.line = r.line;
  std::string use;
  for (size_t i = 0; i < r.cells.size(); ++i) {
    if (i >= file.columns.size()) {
      if (r.cells[i].text.empty()) continue;
      error = at + ": " + std::to_string(r.cells.size()) + " cells, more than the header's " +
              std::to_string(file.columns.size()) + " columns";
      return false;
    }
    const std::string& name = file.columns[i];
    const std::string key = lower(name);
    if (std::string why = refusal_of(r.cells[i], key); !why.empty()) {
      error = at;
      error.append(", column ").append(name).append(": ").append(why);
      return false;
    }
    if (std::string* field = field_of(row, key)) {
      *field = r.cells[i].text;
    } else if (key == "kind") {
      row.kind = r.cells[i].text;
    } else if (key == "use") {
      use = r.cells[i].text;
    } else if (!is_known(key)) {
      row.extra.emplace_back(name, r.cells[i].text);
    }
  }
  if (use != "" && use != "0" && use != "1") {
    error = at + ": use is 1 or 0, not \"" + use + "\"";
    return false;
  }
  row.use = use != "0";
  if (row.kind != "point" && row.kind != "runway") {
    error = at + ": kind is point or runway, not \"" + row.kind + "\"";
    return false;
  }
  return true;
}

// A comment line's value after `key` ("# origin="), trimmed; false where it is no such line.
bool comment_value(const std::string& raw, const char* key, std::string& value) {
  std::string k = key;
  if (raw.compare(0, k.size(), k) != 0) return false;
  value = raw.substr(k.size());
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
  return true;
}

}  // namespace

bool read_constraints_file(const std::string& text, ConstraintsFile& file, std::string& error) {
  const std::string body =
      text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;  // a byte-order mark
  Records records{body};
  std::vector<std::string> pending;  // comments not yet placed
  bool header = false;
  while (records.at < body.size()) {
    Record r;
    if (!records.next(r, error)) return false;
    if (r.comment) {
      if (!comment_value(r.raw, "# origin=", file.origin) &&
          !comment_value(r.raw, "# variation=", file.variation))
        pending.push_back(r.raw);
      continue;
    }
    if (!header) {
      if (!read_header(r, file, error)) return false;
      header = true;
      file.leading.swap(pending);
      continue;
    }
    ConstraintRow row;
    if (!read_row(r, file, row, error)) return false;
    row.before.swap(pending);
    file.rows.push_back(std::move(row));
  }
  if (!header) {
    error = "line 1: no header row (" + std::string(kColumns[0]) + ",number,from_e,...)";
    return false;
  }
  file.trailing.swap(pending);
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
std::string east_north_text(const std::string& pair) {
  size_t comma = pair.find(',');
  auto label = [](const std::string& number) {
    char c = number.empty() ? '\0' : static_cast<char>(number[0] & ~0x20);
    return c == 'N' || c == 'E' ? c : '\0';
  };
  if (comma == std::string::npos) return pair;
  std::string a = pair.substr(0, comma), b = pair.substr(comma + 1);
  if (label(a) == 0 || label(b) == 0) return pair;
  return label(a) == 'E' ? a.substr(1) + "," + b.substr(1) : b.substr(1) + "," + a.substr(1);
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
  auto pair = [](const std::string& labelled, std::string& a, std::string& b) {
    std::string text = east_north_text(labelled);  // a file's columns are East, then North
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

namespace {

// A cell as CSV writes it: quoted where it holds what would end or change it.
std::string csv_cell(const std::string& text, bool first) {
  bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
               (!text.empty() &&
                (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' || text.back() == '\t')) ||
               (first && text.compare(0, 1, "#") == 0);
  if (!quote) return text;
  std::string quoted = "\"";
  for (char c : text) quoted.append(c == '"' ? "\"\"" : std::string(1, c));
  return quoted + "\"";
}

// A row's cell in a column scnfit writes (by its lower-case name).
std::string cell_of(const ConstraintRow& r, const RowResult& got, const std::string& name) {
  if (const std::string* field = field_of(r, name)) return *field;
  if (name == "kind") return r.kind;
  if (name == "use") return r.use ? "1" : "0";
  char text[40] = "";
  bool runway = r.kind == "runway";
  if (!got.known) return "";
  if (name == "got_e" && !runway) std::snprintf(text, sizeof text, "%.6f", got.got_e);
  if (name == "got_n" && !runway) std::snprintf(text, sizeof text, "%.6f", got.got_n);
  if (name == "got_heading" && runway) std::snprintf(text, sizeof text, "%.6f", got.got_heading);
  if (name == "error") std::snprintf(text, sizeof text, "%.6f", got.error);
  if (name == "outlier") std::snprintf(text, sizeof text, "%d", got.outlier ? 1 : 0);
  return text;
}

}  // namespace

std::string constraints_csv(const std::vector<ConstraintRow>& rows, const std::vector<RowResult>& results,
                            const ConstraintsFile& layout) {
  // The layout's columns, then those scnfit writes that it lacks, then
  // those of the rows' files that it does not name.
  std::vector<std::string> columns = layout.columns;
  std::set<std::string> named;
  for (const std::string& c : columns) named.insert(lower(c));
  bool in_degrees = false;
  for (const ConstraintRow& r : rows) in_degrees |= !r.want_lat.empty() || !r.want_lat1.empty();
  auto add = [&](const std::string& name) {
    if (named.insert(lower(name)).second) columns.push_back(name);
  };
  for (const char* name : kColumns) add(name);
  for (const char* name : kResults) add(name);
  if (in_degrees)
    for (const char* name : kDegrees) add(name);
  for (const ConstraintRow& r : rows)
    for (const auto& cell : r.extra) add(cell.first);
  std::string csv;
  if (!layout.origin.empty()) csv += "# origin=" + layout.origin + "\n";
  if (!layout.variation.empty()) csv += "# variation=" + layout.variation + "\n";
  for (const std::string& line : layout.leading) csv += line + "\n";
  for (size_t i = 0; i < columns.size(); ++i)
    csv.append(i > 0 ? "," : "")
        .append(csv_cell(is_known(lower(columns[i])) ? lower(columns[i]) : columns[i], i == 0));
  csv += "\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    const ConstraintRow& r = rows[i];
    for (const std::string& line : r.before) csv += line + "\n";
    for (size_t k = 0; k < columns.size(); ++k) {
      std::string key = lower(columns[k]), cell;
      if (is_known(key)) {
        cell = cell_of(r, results[i], key);
      } else {
        for (const auto& extra : r.extra)
          if (lower(extra.first) == key) cell = extra.second;
      }
      csv.append(k > 0 ? "," : "").append(csv_cell(cell, k == 0));
    }
    csv += "\n";
  }
  for (const std::string& line : layout.trailing) csv += line + "\n";
  return csv;
}

}  // namespace scnturn
