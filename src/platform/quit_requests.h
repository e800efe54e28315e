#pragma once

namespace quarvelin {

// Requests from outside the program to end it (on Linux: SIGTERM, SIGINT and SIGHUP). They are
// only noted where they arrive; the window side takes them up in its message loop.
class QuitRequests {
 public:
  virtual ~QuitRequests() = default;
  // A descriptor that becomes readable when a request has come.
  virtual int ReadableFd() const = 0;
  // Takes the requests that have come; true when there was at least one.
  virtual bool Take() = 0;
};

}  // namespace quarvelin
