#pragma once

#include <vector>

#include "drives/drive.h"
#include "drives/drive_kinds.h"
#include "drives/fixed_totals.h"
#include "platform/drive_system.h"

// The drives as one survey found them, typed: what every form of the terminal view prints from.
namespace quarvelin {

using SurveyedDrive = Drive;

struct DriveSurvey {
  std::vector<SurveyedDrive> rows;
  FixedTotals fixedTotals;  // KB, summed by the window's rule over the rows
  DriveBytes fixedBytes;    // the same drives' exact bytes
};

// One survey of the drives, the way the window's refresh makes it. With all, CD-ROM and
// removable drives are included.
DriveSurvey SurveyDrives(DriveSystem& system, bool all);

// Sums the fixed totals again over the rows that are left (after a selection).
void SumFixedTotals(DriveSurvey& survey);

}  // namespace quarvelin
