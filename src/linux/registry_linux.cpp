/*
 * Both queries give constant answers: no value is found, whatever key is asked.
 */
#include "linux/registry_linux.h"

namespace quarvelin {

std::optional<std::string> LinuxRegistry::ReadString(std::string_view, std::string_view) { return std::nullopt; }

int LinuxVersionQuery::PlatformId() { return kPlatformLinux; }

}  // namespace quarvelin
