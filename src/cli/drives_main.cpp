// quarvelin-drives: the drives as the window shows them, printed once to standard output.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/program_version.h"
#include "base/unique_fd.h"
#include "cli/drive_view.h"
#include "cli/drives_options.h"
#include "linux/linux_drive_system.h"

namespace {

constexpr int kUsageStatus = 1;
constexpr int kTableStatus = 2;
constexpr int kOutputStatus = 3;
constexpr int kNoMeasuringStatus = 4;
constexpr const char* kLiveTable = "/proc/self/mountinfo";

void SayError(std::string_view message) {
  std::string line = "quarvelin-drives: ";
  line.append(message).push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// False when the text could not be written whole.
bool Print(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

std::string Output(const quarvelin::DriveSurvey& survey, const quarvelin::DrivesOptions& options) {
  switch (options.form) {
    case quarvelin::OutputForm::kRecords:
      return quarvelin::FormatRecords(survey);
    case quarvelin::OutputForm::kJson:
      return quarvelin::FormatJson(survey);
    case quarvelin::OutputForm::kTable:
      break;
  }
  quarvelin::TableStyle style;
  style.colour = isatty(STDOUT_FILENO) == 1 && std::getenv("NO_COLOR") == nullptr;
  style.warningLevel = options.warningLevel;
  return quarvelin::FormatTable(survey, style);
}

// One survey, so one wait: a drive that has not answered when it ends is unreachable, and a dead
// mount costs the probe helper's stall limit once.
quarvelin::ProbeLimits OneSurveyLimits() {
  quarvelin::ProbeLimits limits;
  limits.firstPassWait = std::chrono::milliseconds(3000);
  limits.unreachableAfter = std::chrono::milliseconds(0);
  return limits;
}

int Run(const quarvelin::DrivesOptions& options) {
  const std::string table = options.tabFile.value_or(kLiveTable);
  quarvelin::LinuxDriveSystem system(table, quarvelin::ProbeHelperBesideExecutable(), OneSurveyLimits());
  system.AskEveryDriveAhead(options.all);
  system.SurveyAnotherMachinesTable(options.tabFile.has_value());
  const quarvelin::DriveSurvey survey = quarvelin::SurveyDrives(system, options.all);
  if (!system.MountTableReadable()) {
    SayError("cannot read the mount table '" + table + "': " + system.MountTableProblem());
    return kTableStatus;
  }
  if (const std::string failure = system.MeasuringFailure(); !failure.empty()) {
    SayError(failure);
    return kNoMeasuringStatus;
  }
  if (!Print(Output(survey, options))) {
    SayError(std::string("cannot write the output: ") + std::strerror(errno));
    return kOutputStatus;
  }
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const quarvelin::ParsedDrivesOptions parsed = quarvelin::ParseDrivesOptions(arguments);
  if (!parsed.error.empty()) {
    SayError(parsed.error + " (see quarvelin-drives --help)");
    return kUsageStatus;
  }
  if (parsed.options.help) return Print(quarvelin::DrivesHelpText()) ? EXIT_SUCCESS : kOutputStatus;
  if (parsed.options.version) return Print(quarvelin::VersionText("quarvelin-drives")) ? EXIT_SUCCESS : kOutputStatus;
  return Run(parsed.options);
}
