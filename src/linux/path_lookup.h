#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// Paths given on a command line, looked up as df looks them up (links followed, the path must
// exist), in a probe helper of their own: a path on a dead mount cannot hold the program.
namespace quarvelin {

struct PathLookup {
  enum class State {
    kFound,     // resolvedPath and device hold where it leads
    kFailed,    // error holds why (ENOENT: it does not exist)
    kNoAnswer,  // the look-up did not come back within the stall limit (a dead mount on its way)
    kNotAsked   // no helper could be started
  };
  State state = State::kNotAsked;
  int error = 0;
  std::string resolvedPath;
  dev_t device = 0;
};

// One answer per path, in order. A look-up still running after the stall limit leaves its helper
// behind (killed, never waited for); the paths after it are asked of a new helper.
std::vector<PathLookup> LookUpPaths(const std::string& helperPath, const std::vector<std::string>& paths,
                                    std::chrono::milliseconds stallLimit);

}  // namespace quarvelin
