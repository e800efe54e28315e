#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/drive_columns.h"
#include "cli/drive_survey.h"

// The ways the terminal view prints a survey: the table for people, the records, JSON.
namespace quarvelin {

struct TableStyle {
  bool colour = false;                // used shares at or above the warning level in red
  int warningLevel = 90;              // percent
  std::vector<int> rowWarningLevels;  // when not empty: each row's own level, in place of warningLevel
  SizeUnits units = SizeUnits::kWindow;
  std::int64_t blockSize = 1024;  // with SizeUnits::kBlocks
  std::size_t width = 0;          // the terminal's columns; 0: no limit (a pipe)
  // The columns by name; empty: the default table, which ends in the TOTAL line of the fixed drives.
  std::vector<std::string_view> columns;
  bool posixHeadings = false;  // df -P's headings: Filesystem, 1024-blocks, Available, Capacity, ...
  bool totalLine = false;      // a chosen table ends in a "total" line over every drive (df --total)
  // Other machines' drives: when not empty, each row's machine, in a leading "Machine" column.
  std::vector<std::string> machines;
  // When not empty: a row with a note shows it after its machine in place of the drive's cells
  // ("not answering since 10:42").
  std::vector<std::string> notes;
};

// The table for people: a heading line and a line per drive. On a terminal narrower than the
// table, the mount point and label columns are shortened in the middle; when that is not enough,
// the least needed columns are left out (Kind, then File system), so that no line wraps.
std::string FormatTable(const DriveSurvey& survey, const TableStyle& style);
// The drive records, one a line; what a terminal would act on in their texts is "?", as in the table.
std::string FormatRecords(const DriveSurvey& survey);
// One JSON object: "drives" (an object per drive, with the chosen columns' keys or all of them)
// and "fixedTotals", with a line end. Controls and bidirectional marks in texts are JSON escapes.
std::string FormatJson(const DriveSurvey& survey, const std::vector<std::string_view>& columns = {});

// The text shortened in the middle to at most width terminal columns ("/srv/ve...ng/name").
std::string ShortenedInTheMiddle(std::string_view text, std::size_t width);

}  // namespace quarvelin
