#pragma once

// quarvelin-drives run as a child process, and its output cut into lines.

#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "child_program.h"

namespace quarvelin::testing {

inline constexpr const char* kProgram = QUARVELIN_DRIVES_PROGRAM;
inline constexpr std::string_view kRed = "\x1b[31m";

inline ChildRun Drives(std::vector<std::string> arguments, std::initializer_list<std::string> environment = {}) {
  arguments.insert(arguments.begin(), kProgram);
  return RunChild(arguments, ChildEnvironment(environment));
}

// The lines of a text, without their ends ("\r\n" on a terminal).
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace quarvelin::testing
