/*
 * Turns the drives that CollectDrives gathers into text records, appending one for each lettered
 * drive and passing over those without a letter.
 */
#include "drives/collect_drive_records.h"

#include "drives/drive.h"

namespace quarvelin {

void CollectDriveRecords(DriveSystem& system, std::vector<std::string>& records, bool includeCdRom,
                         bool includeRemovable) {
  std::vector<Drive> drives;
  CollectDrives(system, drives, includeCdRom, includeRemovable);
  for (const Drive& drive : drives)
    if (drive.letter != '\0') records.push_back(DriveRecordOf(drive));
}

}  // namespace quarvelin
