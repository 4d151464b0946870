#pragma once
// Drive letters, network shares and volume labels. Linux has none of them: the drive list is
// empty, so every query fails softly and callers leave their paths unchanged. Tests install a
// table of drives to exercise the callers' mapping rules.
#include <string>
#include <vector>

namespace plat {

enum class DriveType { Unknown, Removable, Fixed, Remote, CdRom };

struct DriveDescription {
  std::string root;           // "X:\"
  DriveType type = DriveType::Unknown;
  std::string universalName;  // "\\server\share\" for a network drive, else ""
  std::string volumeLabel;    // "" when the volume has none
};

// The root strings of all drives ("C:\", ...); empty here unless a test installed drives.
std::vector<std::string> LogicalDriveRoots();
// The kind of drive whose root is given (compared without regard to case); Unknown when none.
DriveType QueryDriveType(const std::string& root);
// The universal name of a network drive's root, or "" when the drive is not mapped to a share.
std::string QueryUniversalName(const std::string& root);
// The label of the volume in the drive, or "" when there is none (or no medium).
std::string QueryVolumeLabel(const std::string& root);

// Replaces the drive table for tests; an empty list restores the machine's (none).
void SetDrivesForTesting(std::vector<DriveDescription> drives);

}  // namespace plat
