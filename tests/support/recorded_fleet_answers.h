#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quarvelin::testing {

// The answers a real Prometheus server gave to the fleet's queries (tests/unit/fleet/answers, see
// its README), in FleetQuery's order. The test target defines QUARVELIN_FLEET_ANSWERS as their folder.
inline std::vector<std::string> RecordedFleetAnswers() {
  const char* names[] = {"00_time",
                         "01_up",
                         "02_size",
                         "03_avail",
                         "04_free",
                         "05_files",
                         "06_files_free",
                         "07_readonly",
                         "08_device_error",
                         "09_fill_rate",
                         "10_own_unreachable",
                         "11_last_answered"};
  std::vector<std::string> bodies;
  for (const char* name : names) {
    std::ifstream file(std::string(QUARVELIN_FLEET_ANSWERS) + "/" + name + ".json", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    bodies.push_back(text.str());
  }
  return bodies;
}

}  // namespace quarvelin::testing
