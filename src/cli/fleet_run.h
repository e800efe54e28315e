#pragma once

#include <string>

#include "cli/drive_view.h"
#include "cli/drives_options.h"

// quarvelin-drives --from: the drives of every machine a Prometheus server watches.
namespace quarvelin {

struct FleetRunOutcome {
  std::string text;  // what to print; with failed, the one line that says why nothing can be
  int status = 0;
  bool failed = false;  // the server could not be asked, or gave no fleet (status 3)
};

// Asks the server (the secret from the window's settings file, [Fleet] Token File=) and prints the
// fleet in the chosen form; style is the local table's for the same options.
FleetRunOutcome RunFleet(const DrivesOptions& options, TableStyle style);

}  // namespace quarvelin
