#pragma once

#include <span>
#include <string>
#include <vector>

#include "fleet/fleet.h"
#include "fleet/label_selector.h"

// What the fleet asks a Prometheus server, and the fleet read from its answers.
namespace quarvelin {

// The queries in the order their answers are read; each narrowed by the user's selector.
enum class FleetQuery {
  kServerTime,      // time(): when the server answers
  kUp,              // up over the last 5 minutes: who answers, how often it is scraped
  kSize,            // node_filesystem_size_bytes
  kAvailable,       // node_filesystem_avail_bytes
  kFree,            // node_filesystem_free_bytes
  kFiles,           // node_filesystem_files
  kFilesFree,       // node_filesystem_files_free
  kReadOnly,        // node_filesystem_readonly
  kDeviceError,     // node_filesystem_device_error
  kFillRate,        // the least-squares rate of available bytes over 6 hours (as predict_linear takes it)
  kOwnUnreachable,  // quarvelin_drive_unreachable, where a machine writes our own series
  kLastAnswered,    // when each machine last answered, within the last day
  kCount
};

// The selector's text problem, or empty when the matchers may narrow the fleet: __name__ is refused,
// since the fleet's queries name their series themselves.
std::string FleetSelectorProblem(const std::vector<LabelMatcher>& matchers);

// The PromQL of every query, FleetQuery's order.
std::vector<std::string> FleetQueries(const std::vector<LabelMatcher>& matchers);

struct FleetReading {
  Fleet fleet;
  std::string error;  // why the answers hold no fleet; empty when they do
};

// The fleet from the answers' bodies (FleetQuery's order): machines by name, each machine's drives
// by mount point, the mounts the local list would not show left out. A machine whose up is 0, or
// that has no sample for two of its scrape intervals, is not answering and keeps no figures.
FleetReading ReadFleet(std::span<const std::string> bodies, const MountListed& listed);

}  // namespace quarvelin
