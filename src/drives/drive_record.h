#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One drive as a text line of eight comma-separated fields:
//   drive, type code, volume label, file system, serial, total KB, free KB, free percent
// There is no quoting, so the writer keeps commas out of the texts it puts in.
namespace quarvelin {

// What the survey found out about one drive; sizes are byte counts, -1 where unreadable.
struct DriveFacts {
  char letter = 'C';
  int type = 0;
  bool unreachable = false;  // writes "-" before the type code
  std::string_view label;
  std::string_view fileSystem;
  std::optional<std::uint32_t> serial;  // empty field when not read
  std::int64_t totalBytes = 0;          // never 0: the caller turns 0 into 1
  std::int64_t freeBytes = 0;
};

// The type code field of a reachable fixed drive (kDriveFixed): the drives the TOTAL row sums.
inline constexpr std::string_view kFixedDriveTypeCode = "3";

// The record line for one drive.
std::string FormatDriveRecord(const DriveFacts& facts);

// "XXXX-XXXX": the high 16 bits, "-", the low 16 bits, upper-case hexadecimal.
std::string VolumeSerialText(std::uint32_t serial);

// Appends text with every comma turned into ";" and every control character into "?",
// so that a text taken from the system cannot shift the fields of a record.
void AppendFieldText(std::string& out, std::string_view text);
// Whether field is text as AppendFieldText writes it (compared in place, without a copy).
bool IsFieldTextOf(std::string_view field, std::string_view text);

// free / total x 100, rounded to the nearest whole number with ties to even; total must not be 0.
// Saturates at the ends of the signed 64-bit range.
std::int64_t FreePercent(std::int64_t freeBytes, std::int64_t totalBytes);

// The fields of a record as a reader takes them: each of the first seven up to the next comma,
// the rest of the line as the eighth. Missing fields are empty. Views into the record.
struct DriveRecordFields {
  std::string_view drive;
  std::string_view typeCode;
  std::string_view label;
  std::string_view fileSystem;
  std::string_view serial;
  std::string_view totalKb;
  std::string_view freeKb;
  std::string_view freePercent;
};

DriveRecordFields SplitDriveRecord(std::string_view record);

// A signed decimal field as a number; nullopt for anything else (empty, blanks, overflow).
std::optional<std::int64_t> ReadRecordNumber(std::string_view field);

}  // namespace quarvelin
