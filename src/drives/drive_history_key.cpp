/*
 * Builds a drive's history key; the differing prefixes keep a UUID key from equalling a mount key,
 * and the Drive overload forwards its fields.
 */
#include "drives/drive_history_key.h"

namespace quarvelin {

std::string DriveHistoryKey(std::string_view uuid, std::string_view source, std::string_view mountPoint) {
  std::string key;
  if (!uuid.empty()) return key.append("uuid:").append(uuid);
  return key.append("mount:").append(source).append(" on ").append(mountPoint);
}

std::string DriveHistoryKey(const Drive& drive) { return DriveHistoryKey(drive.uuid, drive.source, drive.mountPoint); }

}  // namespace quarvelin
