#pragma once

#include <string_view>

#include "platform/drive_system.h"

// What each drive kind is called and shown as, in one table beside the kinds themselves.
namespace quarvelin {

struct DriveKindInfo {
  int kind = kDriveUnknown;
  std::string_view name;           // "Fixed", "Network", ...: the terminal view and screen readers
  std::string_view headingSuffix;  // the details pane heading's ending, " - Fixed"; empty for none
  int picture = 1;                 // the list picture: 0 CD-ROM, 1 fixed, 2 network, 3 removable, 4 RAM disk
};

// The kind's entry; a number outside the table reads as the unknown kind.
const DriveKindInfo& KindInfo(int kind);

// The kind's name, as KindInfo(kind).name.
inline std::string_view KindName(int kind) { return KindInfo(kind).name; }

}  // namespace quarvelin
