/*
 * Reads a type code field both as a number, for the kind, and as text, for the flags.
 */
#include "drives/drive_type_code.h"

#include "drives/drive_record.h"
#include "platform/drive_system.h"

namespace quarvelin {

DriveTypeReading ReadDriveTypeCode(std::string_view field) {
  DriveTypeReading reading;
  reading.code = ReadRecordNumber(field).value_or(0);
  // Taken from the text, since "-0" parses to 0 and loses its sign.
  reading.unreachable = field.starts_with('-');
  const bool inTable = reading.code >= -kDriveRamDisk && reading.code <= kDriveRamDisk;
  reading.kind = inTable ? static_cast<int>(reading.code < 0 ? -reading.code : reading.code) : kDriveUnknown;
  reading.fixed = field == kFixedDriveTypeCode;
  return reading;
}

}  // namespace quarvelin
