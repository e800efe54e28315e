#pragma once

#include <signal.h>

#include <array>

#include "base/unique_fd.h"
#include "platform/quit_requests.h"

namespace quarvelin {

// SIGTERM, SIGINT and SIGHUP as quit requests, through a pipe the signal handler writes to (the
// only thing a handler may safely do). A request that has not ended the program within a grace of
// a few seconds (its loop held somewhere no request is read) ends it by SIGALRM's default action.
// The handlers are in place for the object's lifetime; one object at a time.
class LinuxQuitSignals : public QuitRequests {
 public:
  LinuxQuitSignals();
  ~LinuxQuitSignals() override;
  LinuxQuitSignals(const LinuxQuitSignals&) = delete;
  LinuxQuitSignals& operator=(const LinuxQuitSignals&) = delete;

  int ReadableFd() const override { return readEnd_.get(); }
  bool Take() override;

 private:
  static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};
  UniqueFd readEnd_;
  UniqueFd writeEnd_;
  std::array<struct sigaction, kSignals.size()> previous_{};
};

}  // namespace quarvelin
