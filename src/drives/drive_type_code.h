#pragma once

#include <cstdint>
#include <string_view>

// How a drive record's type code field is read: the kind, and whether the drive could be reached.
// The window and the terminal view both read it here.
namespace quarvelin {

struct DriveTypeReading {
  std::int64_t code = 0;     // the field as a number ("-4" is -4); 0 when it is not one
  int kind = 0;              // the code without its sign (a DriveType; out-of-table codes read as unknown)
  bool unreachable = false;  // the field starts with "-"
  bool fixed = false;        // exactly the code of a reachable fixed drive: counted in the fixed totals
};

DriveTypeReading ReadDriveTypeCode(std::string_view field);

}  // namespace quarvelin
