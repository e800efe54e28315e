#pragma once

#include <string>
#include <vector>

#include "platform/drive_system.h"

namespace quarvelin {

// Appends one drive record per drive in use, in letter order, to records (lines already there
// stay). CD-ROM and removable drives are left out unless their flag is true. Every failure of a
// single drive ends up in its record; none stops the walk.
void CollectDriveRecords(DriveSystem& system, std::vector<std::string>& records, bool includeCdRom,
                         bool includeRemovable);

}  // namespace quarvelin
