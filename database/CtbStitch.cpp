#include "database/CtbStitch.h"

#include "database/CtbBinaryRecord.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"

bool CtbStitch::ContainsShot(const CtbShot* shot) const {
  for (const auto& [id, member] : members) {
    if (member == shot) return true;
  }
  return false;
}

int CtbStitch::CountGroupedShots() const {
  int count = 0;
  for (const auto& [id, member] : members) count += member != nullptr && member->GetGroup() != 0;
  return count;
}

bool CtbStitch::IsLinked(int a, int b) const {
  const auto row = links.find(a);
  if (row == links.end()) return false;
  const auto entry = row->second.find(b);
  return entry != row->second.end() && entry->second;
}

void CtbStitch::ComputeGroups() {
  LinkMap copy = links;
  int group = 1;
  std::set<int> unassigned;
  const auto setGroup = [this](int id, int number) {
    const auto member = members.find(id);
    if (member != members.end() && member->second != nullptr) member->second->SetGroup(number);
  };

  // Shots stitched alone.
  for (const auto& [k, shot] : members) {
    bool selfLinked = false;
    bool linkedToOther = false;
    const auto row = copy.find(k);
    if (row != copy.end()) {
      for (const auto& [j, linked] : row->second) {
        if (!linked) continue;
        if (j == k)
          selfLinked = true;
        else
          linkedToOther = true;
      }
    }
    if (selfLinked && !linkedToOther) {
      links[k][k] = false;
      copy[k][k] = false;
      groups.insert(group);
      setGroup(k, group);
      ++group;
    } else {
      unassigned.insert(k);
    }
  }

  // Transitive closure of the links among the members.
  for (const auto& i : members) {
    for (const auto& k : members) {
      for (const auto& j : members) {
        bool& jk = copy[j.first][k.first];
        const bool through = copy[j.first][i.first] && copy[i.first][k.first];
        jk = jk || through;
      }
    }
  }

  while (!unassigned.empty()) {
    const int f = *unassigned.begin();
    const auto row = copy.find(f);
    if (row != copy.end()) {
      for (const auto& [x, linked] : row->second) {
        if (!linked) continue;
        setGroup(x, group);
        unassigned.erase(x);
      }
    }
    unassigned.erase(f);
    groups.insert(group);
    ++group;
  }
}

namespace {

bool WriteCameraRecord(FILE* file, const CtbCameraParameters& camera) { return camera.WriteBinary(file); }

}  // namespace

bool CtbStitch::WriteBinary(FILE* file) const {
  if (!WriteRecordInt32(file, kBinaryVersion)) return false;
  if (!WriteRecordInt32(file, static_cast<int32_t>(members.size()))) return false;
  for (const auto& [key, shot] : members) {
    if (!WriteRecordInt32(file, key) || !WriteRecordInt32(file, shot != nullptr ? shot->id : kNoElementId)) {
      return false;
    }
  }
  if (!WriteRecordInt32(file, static_cast<int32_t>(links.size()))) return false;
  for (const auto& [key, row] : links) {
    if (!WriteRecordInt32(file, key) || !WriteRecordInt32(file, static_cast<int32_t>(row.size()))) return false;
    for (const auto& [other, linked] : row) {
      if (!WriteRecordInt32(file, other) || !WriteRecordByte(file, linked ? 1 : 0)) return false;
    }
  }
  return WriteCameraRecord(file, panoramaCamera) && WriteRecordDouble(file, focal) &&
         WriteRecordDouble(file, distortion) && WriteRecordInt32(file, focalState) &&
         WriteRecordInt32(file, distortionState);
}

bool CtbStitch::ReadBinary(FILE* file, CtbDatabase& database) {
  int32_t version = 0;
  if (!ReadRecordInt32(file, version) || version != kBinaryVersion) return false;
  int32_t count = 0;
  if (!ReadRecordInt32(file, count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    int32_t key = 0;
    int32_t shotId = 0;
    if (!ReadRecordInt32(file, key) || !ReadRecordInt32(file, shotId)) return false;
    // An id of no filed shot would let -1 pick the lowest shot: such members are not filed.
    CtbShot* shot = shotId == kNoElementId ? nullptr : database.GetShot(shotId);
    if (shot == nullptr) continue;
    members[key] = shot;
    if (shot->GetGroup() > 0) groups.insert(shot->GetGroup());
  }
  int32_t rows = 0;
  if (!ReadRecordInt32(file, rows)) return false;
  for (int32_t i = 0; i < rows; ++i) {
    int32_t key = 0;
    int32_t entries = 0;
    if (!ReadRecordInt32(file, key) || !ReadRecordInt32(file, entries)) return false;
    for (int32_t e = 0; e < entries; ++e) {
      int32_t other = 0;
      uint8_t linked = 0;
      if (!ReadRecordInt32(file, other) || !ReadRecordByte(file, linked)) return false;
      links[key][other] = linked != 0;
    }
  }
  int32_t fs = 0;
  int32_t ds = 0;
  if (!panoramaCamera.ReadBinary(file) || !ReadRecordDouble(file, focal) || !ReadRecordDouble(file, distortion) ||
      !ReadRecordInt32(file, fs) || !ReadRecordInt32(file, ds)) {
    return false;
  }
  focalState = fs;
  distortionState = ds;
  return true;
}
