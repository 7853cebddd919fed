// Starting the programs on Windows: CreateProcess, the standard output and
// error into files beside the scratch folder, read back when the program ends.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "support/program_runner.h"

namespace testing_support {

namespace {

// One argument as the runtime's command-line parser reads it back.
void append_quoted(std::string& line, const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
    line += arg;
    return;
  }
  line += '"';
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, '\\');
  line += '"';
}

std::string take_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  f.close();
  DeleteFileA(path.c_str());
  return text;
}

HANDLE inheritable_file(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProgramResult ScratchDir::run_program(const char* program, const std::vector<std::string>& args,
                                      const std::string& shell_prefix) const {
  if (!shell_prefix.empty()) throw std::runtime_error("no shell to run \"" + shell_prefix + "\" on Windows");
  std::string line;
  append_quoted(line, program);
  for (const std::string& a : args) {
    line += ' ';
    append_quoted(line, a);
  }
  std::string out_path = path_ + ".stdout", err_path = path_ + ".stderr";
  HANDLE out = inheritable_file(out_path, true), err = inheritable_file(err_path, true);
  HANDLE in = inheritable_file("NUL", false);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  // Under wine, with many tests starting programs at once, a start now and
  // then fails for a moment: tried again a few times before it counts.
  BOOL started = FALSE;
  DWORD error = 0;
  for (int attempt = 1; attempt <= 8 && !started; ++attempt) {
    started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, path_.c_str(),
                             &startup, &process);
    if (!started) {
      error = GetLastError();
      Sleep(100 * attempt);
    }
  }
  CloseHandle(out);
  CloseHandle(err);
  CloseHandle(in);
  if (!started)
    throw std::runtime_error("CreateProcess failed (error " + std::to_string(error) + ") for " + line);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  ProgramResult result;
  result.exit_code = static_cast<int>(code);
  result.out = take_file(out_path);
  result.err = take_file(err_path);
  return result;
}

std::string pseudo_terminal_missing() { return "no pseudo-terminal on Windows"; }

ProgramResult ScratchDir::run_to(Output output, const std::vector<std::string>& args,
                                 const char* program) const {
  if (output != Output::kPipe) throw std::runtime_error("only files stand for standard output on Windows");
  return run_program(program, args);
}

// Windows has no root to step down from.
ProgramResult ScratchDir::run_unprivileged(const std::vector<std::string>& args) const { return run(args); }

}  // namespace testing_support
