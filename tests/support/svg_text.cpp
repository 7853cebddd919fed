/*
 * Checks and picks apart SVG text with plain scans and a regex, building no document tree.
 * xml_error walks the text once, keeping the names of the open elements on a stack, and returns at
 * the first fault it meets.
 */
#include "support/svg_text.h"

#include <regex>

namespace testing_support {

std::string xml_error(const std::string& doc) {
  std::vector<std::string> open;
  size_t i = 0;
  bool root_seen = false;
  if (doc.compare(0, 5, "<?xml") == 0) i = doc.find("?>") + 2;
  while (i < doc.size()) {
    if (doc[i] == '&') {
      size_t semi = doc.find(';', i);
      std::string entity = doc.substr(i, semi - i + 1);
      // Without a ';' the text taken matches none of the four, so the return comes before semi is
      // used as a position.
      if (entity != "&lt;" && entity != "&gt;" && entity != "&amp;" && entity != "&quot;")
        return "bad entity at " + std::to_string(i);
      i = semi + 1;
      continue;
    }
    if (doc[i] != '<') {
      if (open.empty() && !std::isspace(static_cast<unsigned char>(doc[i]))) return "text outside the root";
      ++i;
      continue;
    }
    size_t end = doc.find('>', i);
    if (end == std::string::npos) return "unclosed tag";
    std::string tag = doc.substr(i + 1, end - i - 1);
    if (tag.find('<') != std::string::npos) return "'<' inside a tag at " + std::to_string(i);
    size_t quotes = 0;
    for (char c : tag) quotes += c == '"';
    // A '>' inside a value ends the tag early and shows up here: a="x>y" leaves a="x with one
    // quote.
    if (quotes % 2) return "unbalanced quotes at " + std::to_string(i);
    if (tag[0] == '/') {
      if (open.empty() || open.back() != tag.substr(1)) return "mismatched </" + tag.substr(1) + ">";
      open.pop_back();
    } else {
      std::string name = tag.substr(0, tag.find_first_of(" /"));
      if (open.empty()) {
        if (root_seen) return "second root element";
        root_seen = true;
      }
      // A self-closed element has no closing tag to wait for; as the root it has still set
      // root_seen.
      if (tag.back() != '/') open.push_back(name);
    }
    i = end + 1;
  }
  if (!open.empty()) return "unclosed <" + open.back() + ">";
  return root_seen ? "" : "no root element";
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Stepping by one, not by the length of what, finds overlaps: "aa" occurs twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::vector<std::string> all(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex re(pattern);
  // The iterator keeps a pointer to re, which must therefore outlive the loop.
  for (std::sregex_iterator m(text.begin(), text.end(), re), e; m != e; ++m) found.push_back((*m)[1]);
  return found;
}

std::pair<double, double> pair_of(const std::string& text) {
  size_t comma = text.find(',');
  // "3,4.5" splits at index 1 into 3 and 4.5; stod throws when a half does not start with a
  // number.
  return {std::stod(text.substr(0, comma)), std::stod(text.substr(comma + 1))};
}

}  // namespace testing_support
