// Reading the SVG text scnplot writes, for the tests that check it.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A well-formedness check of the XML scnplot writes: one root, every tag
// closed in order, attributes quoted, no stray '<' or '&'. Empty when well
// formed, else what is wrong.
std::string xml_error(const std::string& doc);

// How often `what` occurs in `text`, overlaps counted.
size_t count(const std::string& text, const std::string& what);

// Every match of the regex's first group.
std::vector<std::string> all(const std::string& text, const std::string& pattern);

// "E,N" as two numbers.
std::pair<double, double> pair_of(const std::string& text);

}  // namespace testing_support
