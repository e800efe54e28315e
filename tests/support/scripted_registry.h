/*
 * Answers registry reads from a map and version queries from a stored number. What Set puts in
 * under a key path and value name is what ReadString finds for the same pair, and an unknown pair
 * gives nullopt. Each read is counted before the failure switch is looked at, so a read that
 * throws counts too.
 */
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/registry.h"

namespace quarvelin::testing {

// A registry holding the string values a test puts in; it can also be told to fail on every read.
class ScriptedRegistry : public Registry {
 public:
  void Set(std::string keyPath, std::string valueName, std::string value) {
    values_[{std::move(keyPath), std::move(valueName)}] = std::move(value);
  }
  void FailEveryRead(bool fail) { failing_ = fail; }
  int Reads() const { return reads_; }

  std::optional<std::string> ReadString(std::string_view keyPath, std::string_view valueName) override {
    ++reads_;
    if (failing_) throw std::runtime_error("registry cannot be read");
    const auto found = values_.find({std::string(keyPath), std::string(valueName)});
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }

 private:
  // The pair is compared as plain strings, so a read finds a value only when its case and
  // separators match those given to Set.
  std::map<std::pair<std::string, std::string>, std::string> values_;
  bool failing_ = false;
  int reads_ = 0;
};

class ScriptedVersionQuery : public VersionQuery {
 public:
  explicit ScriptedVersionQuery(int platformId = kPlatformWin32Nt) : platformId_(platformId) {}
  void SetPlatformId(int platformId) { platformId_ = platformId; }
  int PlatformId() override { return platformId_; }

 private:
  int platformId_;
};

}  // namespace quarvelin::testing
