#include "cli/drive_survey.h"

namespace quarvelin {

DriveSurvey SurveyDrives(DriveSystem& system, bool all) {
  DriveSurvey survey;
  CollectDrives(system, survey.rows, all, all);
  SumFixedTotals(survey);
  return survey;
}

void SumFixedTotals(DriveSurvey& survey) {
  const FixedSums sums = SumFixedDrives(survey.rows);
  survey.fixedTotals = sums.totals;
  survey.fixedBytes = sums.bytes;
}

}  // namespace quarvelin
