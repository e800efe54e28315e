/*
 * Starts the window program, or prints a text and exits where the command line or a missing
 * display calls for that. Only the window path creates a QApplication. RunWindows keeps it, the
 * quit signals, the machine and the application as locals in that order, so they are destroyed in
 * reverse and the QApplication outlives the windows.
 */
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/application.h"
#include "app/command_line.h"
#include "app/thread_room.h"
#include "base/program_version.h"
#include "desktop/linux_machine.h"
#include "linux/quit_signals_linux.h"

namespace {

// Threads the window runs at once at least: its own, Qt's bus connection and a spare for drawing.
constexpr int kThreadsNeeded = 3;

// The flush makes a buffered write error show up here: with standard output on a full disk, --help
// ends with EXIT_FAILURE instead of the given status.
int PrintTo(std::FILE* stream, std::string_view text, int status) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
  return written ? status : EXIT_FAILURE;
}

// The platform, when the program chooses it, goes to Qt as its own -platform option.
int RunWindows(int argc, char** argv, std::optional<std::string_view> platform) {
  if (const std::string problem = quarvelin::ThreadRoomProblem(kThreadsNeeded); !problem.empty())
    return PrintTo(stderr, quarvelin::NoThreadRoomText(problem), EXIT_FAILURE);
  // Must come before the QApplication, whose constructor may already start threads.
  quarvelin::EndWhenQtCannotStartAThread();
  std::vector<char*> qtArguments(argv, argv + argc);
  // Qt keeps using the argument array after the constructor returns, so these strings, the vector
  // and the count are declared before the QApplication and outlive it.
  std::string platformOption = "-platform";
  std::string platformName(platform.value_or(""));
  if (platform) {
    qtArguments.push_back(platformOption.data());
    qtArguments.push_back(platformName.data());
  }
  // Counted before the closing null is added: one argument plus the platform pair gives 3, with
  // the null at index 3, as in main's own argv.
  int qtArgumentCount = static_cast<int>(qtArguments.size());
  qtArguments.push_back(nullptr);
  QApplication qt(qtArgumentCount, qtArguments.data());
  quarvelin::LinuxQuitSignals quitSignals;
  quarvelin::LinuxMachine machine(&quitSignals);
  quarvelin::Application application(machine.Services());
  application.Initialize();
  application.CreateForms();
  application.EndOnRequests(quitSignals);
  return application.Run();
}

}  // namespace

// The program's name is skipped only if there is one; with argc 0 the range stays empty instead of
// starting past its end.
int main(int argc, char** argv) {
  // Decided before the application object exists: it would need a display.
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const quarvelin::DisplayEnvironment environment = quarvelin::ReadDisplayEnvironment();
  switch (quarvelin::ChooseStart(arguments, environment)) {
    case quarvelin::StartChoice::kPrintHelp:
      return PrintTo(stdout, quarvelin::WindowProgramHelpText(), EXIT_SUCCESS);
    case quarvelin::StartChoice::kPrintVersion:
      return PrintTo(stdout, quarvelin::VersionText("quarvelin"), EXIT_SUCCESS);
    case quarvelin::StartChoice::kNoDisplay:
      return PrintTo(stderr, quarvelin::NoDisplayText(), EXIT_FAILURE);
    case quarvelin::StartChoice::kRunWindows:
      break;
  }
  return RunWindows(argc, argv, quarvelin::ChooseQtPlatform(arguments, environment));
}
