// A strict reader of JSON (RFC 8259) for the tests: whether a text is one
// JSON value and nothing else, so that what a program writes for programs
// is checked as every JSON reader would take it (no NaN, no Infinity, no
// trailing comma, no control character in a string).
#pragma once

#include <cstddef>
#include <string>

namespace testing_support {

class JsonCheck {
 public:
  explicit JsonCheck(const std::string& text) : text_(text) {}

  // Empty where the text is valid JSON; else what is wrong, and where.
  std::string problem() {
    skip_space();
    if (!value(0)) return why_ + " at byte " + std::to_string(at_);
    skip_space();
    if (at_ != text_.size()) return "text after the value at byte " + std::to_string(at_);
    return "";
  }

 private:
  const std::string& text_;
  size_t at_ = 0;
  std::string why_;

  bool fail(const char* why) {
    why_ = why;
    return false;
  }
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  bool is_digit() const { return peek() >= '0' && peek() <= '9'; }
  void skip_space() {
    while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r') ++at_;
  }
  bool word(const char* w) {
    for (const char* p = w; *p != '\0'; ++p, ++at_)
      if (peek() != *p) return fail("not a JSON word");
    return true;
  }

  bool value(int depth) {
    if (depth > 200) return fail("nested too deep");
    switch (peek()) {
      case '{':
        return object(depth);
      case '[':
        return array(depth);
      case '"':
        return string();
      case 't':
        return word("true");
      case 'f':
        return word("false");
      case 'n':
        return word("null");
      default:
        return number();
    }
  }

  bool object(int depth) {
    ++at_;
    skip_space();
    if (peek() == '}') return ++at_, true;
    for (;;) {
      skip_space();
      if (peek() != '"' || !string()) return fail("an object's key is no string");
      skip_space();
      if (peek() != ':') return fail("no ':' after a key");
      ++at_;
      skip_space();
      if (!value(depth + 1)) return false;
      skip_space();
      if (peek() == '}') return ++at_, true;
      if (peek() != ',') return fail("no ',' or '}' in an object");
      ++at_;
    }
  }

  bool array(int depth) {
    ++at_;
    skip_space();
    if (peek() == ']') return ++at_, true;
    for (;;) {
      skip_space();
      if (!value(depth + 1)) return false;
      skip_space();
      if (peek() == ']') return ++at_, true;
      if (peek() != ',') return fail("no ',' or ']' in an array");
      ++at_;
    }
  }

  bool string() {
    ++at_;
    for (;;) {
      if (at_ >= text_.size()) return fail("a string not ended");
      auto c = static_cast<unsigned char>(text_[at_++]);
      if (c == '"') return true;
      if (c < 0x20) return fail("a control character in a string");
      if (c != '\\') continue;
      char e = peek();
      ++at_;
      if (e == 'u') {
        for (int i = 0; i < 4; ++i, ++at_) {
          char h = peek();
          if (!((h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F')))
            return fail("a \\u escape without four hex digits");
        }
      } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos || e == '\0') {
        return fail("an unknown escape");
      }
    }
  }

  // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
  bool number() {
    if (peek() == '-') ++at_;
    if (peek() == '0') {
      ++at_;
    } else if (is_digit()) {
      while (is_digit()) ++at_;
    } else {
      return fail("no JSON value (NaN and Infinity are none)");
    }
    if (peek() == '.') {
      ++at_;
      if (!is_digit()) return fail("no digit after a decimal point");
      while (is_digit()) ++at_;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++at_;
      if (peek() == '+' || peek() == '-') ++at_;
      if (!is_digit()) return fail("no digit in an exponent");
      while (is_digit()) ++at_;
    }
    return true;
  }
};

// Empty where `text` is valid JSON, else what is wrong.
inline std::string json_problem(const std::string& text) { return JsonCheck(text).problem(); }

}  // namespace testing_support
