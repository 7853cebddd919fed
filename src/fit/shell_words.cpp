#include "fit/shell_words.h"

#include <cstdio>
#include <cstring>

#include "listing/listing.h"

namespace scnturn {

namespace {

bool is_plain(const std::string& word) {
  if (word.empty()) return false;
  for (char c : word)
    if (c == '\0' || std::strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./@%+=:,-\\",
                                 c) == nullptr)
      return false;
  return true;
}

bool has_control(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.c_str());
  for (size_t i = 0; i < text.size();) {
    TextUnit u = next_unit(p + i, text.size() - i);
    if (u.control) return true;
    i += u.length;
  }
  return false;
}

// Single quotes hold every byte but the quote itself, which closes them,
// is given escaped, and opens them again.
std::string posix_quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Double quotes keep blanks, '&', '|', '<', '>' and '^' in the word. A '%'
// inside them would still expand a variable of that name, so it goes outside
// them after a caret: "100"^%"x.SC1". Windows names hold no '"' nor control
// characters.
std::string prompt_quoted(const std::string& word) {
  std::string quoted = "\"";
  for (char c : word) quoted += c == '%' ? std::string("\"^%\"") : std::string(1, c);
  return quoted + "\"";
}

// bash's $'...', each control character as \n, \t, \r or \xHH.
std::string escaped_text(const std::string& text) {
  std::string out = "$'";
  const auto* p = reinterpret_cast<const unsigned char*>(text.c_str());
  for (size_t i = 0; i < text.size();) {
    TextUnit u = next_unit(p + i, text.size() - i);
    if (!u.control) {
      for (size_t k = 0; k < u.length; ++k) {
        char c = static_cast<char>(p[i + k]);
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
      }
    } else {
      for (size_t k = 0; k < u.length; ++k) {
        unsigned c = p[i + k];
        char code[8];
        if (c == '\n' || c == '\t' || c == '\r') {
          std::snprintf(code, sizeof code, "\\%c", c == '\n' ? 'n' : c == '\t' ? 't' : 'r');
        } else {
          std::snprintf(code, sizeof code, "\\x%02x", c);
        }
        out += code;
      }
    }
    i += u.length;
  }
  return out + "'";
}

}  // namespace

std::string command_word(const std::string& word, Shell shell) {
  if (is_plain(word) &&
      (shell == Shell::kPosix ? word.find('\\') == std::string::npos : word.find('%') == std::string::npos))
    return word;
  return shell == Shell::kPosix ? posix_quoted(word) : prompt_quoted(word);
}

std::string name_in_text(const std::string& name, Shell shell) {
  if (!has_control(name)) return command_word(name, shell);
  return escaped_text(name);
}

const char* comment_start(Shell shell) { return shell == Shell::kPosix ? "# " : "& rem "; }

}  // namespace scnturn
