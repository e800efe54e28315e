#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "cli/drive_survey.h"

// The columns the terminal view can show, one table for every form: the table for people,
// --output's choice and the JSON keys all come from here.
namespace quarvelin {

enum class SizeUnits {
  kWindow,   // as the window writes them: "2 048 MB", "512 KB"
  kBinary,   // df -h: powers of 1024
  kDecimal,  // df -H: powers of 1000
  kBlocks    // df -k, -B SIZE: whole blocks, rounded up
};

struct CellUnits {
  SizeUnits sizes = SizeUnits::kWindow;
  std::int64_t blockSize = 1024;  // for kBlocks
};

struct DriveColumn {
  std::string_view name;     // the --output field; empty for a JSON-only entry
  std::string_view header;   // the table's heading
  std::string_view jsonKey;  // empty for a table-only column
  bool rightAligned = false;
  bool shortenable = false;  // may be shortened in the middle to fit the terminal
  std::string (*text)(const SurveyedDrive& drive, const CellUnits& units) = nullptr;
  nlohmann::ordered_json (*json)(const SurveyedDrive& drive) = nullptr;
};

// A --output field shown only when named, and what it shows (for --help).
struct NamedField {
  std::string_view name;
  std::string_view meaning;
};

// Every column, in the order --json writes its keys.
std::span<const DriveColumn> DriveColumns();
// The column with this --output name; nullptr when there is none.
const DriveColumn* FindDriveColumn(std::string_view name);
// The default table's columns by name.
std::span<const std::string_view> DefaultTableColumns();
// The table of -i: inode counts in place of sizes.
std::span<const std::string_view> InodeTableColumns();
// The --output fields shown when none is named, in their order.
std::span<const std::string_view> OutputFieldNames();
// The other --output fields, shown only when named.
std::span<const NamedField> NamedOnlyFields();

// A size in the chosen units; the window's units take KB.
std::string SizeText(std::int64_t bytes, std::int64_t kb, const CellUnits& units);
// A count of inodes: plain, or as -h and -H write sizes.
std::string CountText(std::int64_t count, SizeUnits units);
// The block size as df names it in a heading: "1K", "1M", "1kB", "1MB", "512".
std::string BlockSizeName(std::int64_t blockSize);
// df's share in percent, rounded up: used / (used + available); -1 when both are 0.
int CeilingPercent(std::int64_t used, std::int64_t available);

}  // namespace quarvelin
