/*
 * Answers every drive query from one table in the process, which starts empty and is replaced
 * whole by SetDrivesForTesting. The queries search it by root and fall back to Unknown or an empty
 * string. The table has no lock.
 */
#include "platform/PlatDrives.h"

#include <strings.h>

namespace plat {

namespace {
std::vector<DriveDescription>& Drives() {
  static std::vector<DriveDescription> drives;
  return drives;
}

// The first match wins, so "c:\" finds an entry "C:\". The pointer leads into the table and dies
// when the table is replaced.
const DriveDescription* FindDrive(const std::string& root) {
  for (const DriveDescription& drive : Drives()) {
    if (strcasecmp(drive.root.c_str(), root.c_str()) == 0) return &drive;
  }
  return nullptr;
}
}  // namespace

std::vector<std::string> LogicalDriveRoots() {
  std::vector<std::string> roots;
  for (const DriveDescription& drive : Drives()) roots.push_back(drive.root);
  return roots;
}

DriveType QueryDriveType(const std::string& root) {
  const DriveDescription* drive = FindDrive(root);
  return drive ? drive->type : DriveType::Unknown;
}

std::string QueryUniversalName(const std::string& root) {
  const DriveDescription* drive = FindDrive(root);
  return drive && drive->type == DriveType::Remote ? drive->universalName : std::string();
}

std::string QueryVolumeLabel(const std::string& root) {
  const DriveDescription* drive = FindDrive(root);
  return drive ? drive->volumeLabel : std::string();
}

void SetDrivesForTesting(std::vector<DriveDescription> drives) { Drives() = std::move(drives); }

}  // namespace plat
