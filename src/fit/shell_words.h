// The words of the report's scnturn commands, written for the shell the
// author pastes them into: a POSIX shell, or Windows' Command Prompt. Every
// name in the report goes through here, so that a name holding a quote, a
// '$', a '&' or a line break can neither end its word nor start a command.
#pragma once

#include <string>

namespace scnturn {

enum class Shell {
  kPosix,          // sh, bash, zsh, dash: single quotes
  kCommandPrompt,  // cmd.exe: double quotes
};

// A command's word as the shell takes it back byte for byte: a word of plain
// letters as it stands, any other quoted. In a POSIX shell a line break
// inside the quotes stays part of the word (the command then spans lines).
std::string command_word(const std::string& word, Shell shell);

// A name in a comment or in a line of the report's text: quoted as a word
// of a command, except that each control character (C0, DEL, C1) is written
// as an escape, bash's $'\n' and $'\x1b', so that the text keeps to its line.
std::string name_in_text(const std::string& name, Shell shell);

// What follows a command to start its comment: "# ", or "& rem " for the
// Command Prompt, which takes a '#' as one more argument.
const char* comment_start(Shell shell);

}  // namespace scnturn
