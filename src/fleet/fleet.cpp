/*
 * Gives machines already read a display name, an urgency from 0 to 3 and an order built on both.
 * SortWorstFirst breaks ties by name, so NameMachines has to run before it. Urgency and used share
 * are computed from the drives' fields at each call, so they follow later changes to those fields.
 */
#include "fleet/fleet.h"

#include <algorithm>
#include <map>

#include "base/rounded_percent.h"

namespace quarvelin {
namespace {

constexpr std::int64_t kDaySeconds = 24 * 3600;

// "host" of "host:9100", "::1" of "[::1]:9100"; the whole instance when it has no port.
std::string_view HostOf(std::string_view instance) {
  // The colons inside the brackets belong to the address, so only a ':' right after ']' marks a
  // port.
  if (instance.starts_with('[')) {
    const std::size_t close = instance.find(']');
    if (close != std::string_view::npos && instance.substr(close + 1).starts_with(':'))
      return instance.substr(1, close - 1);
    return instance;
  }
  const std::size_t colon = instance.rfind(':');
  // More than one colon without brackets is a bare IPv6 address such as "fe80::1", which has no
  // port to cut.
  if (colon == std::string_view::npos || colon == 0 || instance.find(':') != colon) return instance;
  return instance.substr(0, colon);
}

bool FillsWithinADay(const FleetDrive& drive) {
  return drive.forecast.fullInSeconds && *drive.forecast.fullInSeconds <= kDaySeconds;
}

}  // namespace

int FleetDrive::UsedShare() const {
  if (!Measurable()) return 0;
  // Blocks kept for root count as used: size 100 with 30 available is a share of 70, even when 35
  // are free.
  return static_cast<int>(RoundedPercent(size - available, size));
}

std::size_t Fleet::DriveCount() const {
  std::size_t count = 0;
  for (const FleetMachine& machine : machines) count += machine.drives.size();
  return count;
}

void NameMachines(std::vector<FleetMachine>& machines) {
  // The keys are views into the instance strings, which must stay unchanged while the map is in
  // use.
  std::map<std::string_view, int> hosts;
  for (const FleetMachine& machine : machines) ++hosts[HostOf(machine.instance)];
  std::vector<std::string> names;
  names.reserve(machines.size());
  for (const FleetMachine& machine : machines) {
    const std::string_view host = HostOf(machine.instance);
    // "db:9100" and "db:9200" share a host and keep their ports, while a lone "web:9100" becomes
    // "web".
    names.emplace_back(hosts[host] == 1 ? host : std::string_view(machine.instance));
  }
  for (std::size_t i = 0; i < machines.size(); ++i) machines[i].name = std::move(names[i]);
}

int UrgencyOf(const FleetMachine& machine, int warningLevel) {
  if (!machine.answering) return 0;
  const auto& drives = machine.drives;
  if (std::any_of(drives.begin(), drives.end(), [&](const FleetDrive& d) {
        return d.unreachable || (d.Measurable() && d.UsedShare() >= warningLevel);
      }))
    return 1;
  if (std::any_of(drives.begin(), drives.end(), FillsWithinADay)) return 2;
  return 3;
}

void SortWorstFirst(std::vector<FleetMachine>& machines, int warningLevel) {
  std::stable_sort(machines.begin(), machines.end(), [&](const FleetMachine& a, const FleetMachine& b) {
    const int ua = UrgencyOf(a, warningLevel);
    const int ub = UrgencyOf(b, warningLevel);
    return ua != ub ? ua < ub : a.name < b.name;
  });
}

}  // namespace quarvelin
