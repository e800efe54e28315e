#pragma once

#include <string>
#include <string_view>

#include "drives/drive.h"

namespace quarvelin {

// How the history knows a drive across mounts and letters: its file system's UUID where it has one
// ("uuid:<UUID>"), else its source and mount point ("mount:<source> on <mount point>").
std::string DriveHistoryKey(std::string_view uuid, std::string_view source, std::string_view mountPoint);
// The same for a surveyed drive.
std::string DriveHistoryKey(const Drive& drive);

}  // namespace quarvelin
