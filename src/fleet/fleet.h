#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive_history.h"

// The drives of every machine a Prometheus server watches, as its node exporters report them.
namespace quarvelin {

struct FleetDrive {
  std::string device;
  std::string fileSystem;
  std::string mountPoint;
  std::int64_t size = 0;
  std::int64_t free = 0;       // with the blocks kept for root
  std::int64_t available = 0;  // to users
  std::optional<std::int64_t> files;
  std::optional<std::int64_t> filesFree;
  bool readOnly = false;
  bool unreachable = false;  // the exporter could not measure it (device error, or our own series say so)
  FillForecast forecast;

  bool Measurable() const { return !unreachable && size > 0 && available >= 0 && available <= size; }
  // Used share in percent as the local drives round it; 0 when not measurable.
  int UsedShare() const;
};

struct FleetMachine {
  std::string name;      // the instance without its port where that is unique
  std::string instance;  // as the server labels it
  bool answering = true;
  // Not answering: when it last answered (seconds since the epoch); unknown when it did not
  // within the last day.
  std::optional<std::int64_t> silentSince;
  std::vector<FleetDrive> drives;  // by mount point; none while not answering
};

struct Fleet {
  std::vector<FleetMachine> machines;  // by name
  std::int64_t serverTime = 0;         // when the server answered, seconds since the epoch
  std::size_t DriveCount() const;
};

// Whether a mount is one the local drive list would show (by its mount point and type).
using MountListed = std::function<bool(std::string_view mountPoint, std::string_view fileSystem)>;

// The machine names: the instance without ":port" where no other instance has the same host.
void NameMachines(std::vector<FleetMachine>& machines);

// How urgent a machine is, smallest first: not answering, a drive at or over the warning level,
// a drive full within a day, then the rest.
int UrgencyOf(const FleetMachine& machine, int warningLevel);
// The machines with the most urgent first, by name within each urgency.
void SortWorstFirst(std::vector<FleetMachine>& machines, int warningLevel);

}  // namespace quarvelin
