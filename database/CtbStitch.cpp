#include "database/CtbStitch.h"

#include <utility>
#include <vector>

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
  // Members are numbered 0 .. n-1 in id order; the links among members are the graph's edges.
  std::vector<int> ids;
  std::map<int, int> indexOf;
  for (const auto& [id, shot] : members) {
    indexOf.emplace(id, static_cast<int>(ids.size()));
    ids.push_back(id);
  }
  const int n = static_cast<int>(ids.size());
  int group = 1;
  std::vector<int> finalGroup(static_cast<size_t>(n), 0);
  std::vector<bool> alone(static_cast<size_t>(n), false);
  const auto setGroup = [this](int id, int number) {
    const auto member = members.find(id);
    if (member != members.end() && member->second != nullptr) member->second->SetGroup(number);
  };

  // Shots stitched alone: linked to themselves and to nothing else.
  for (int m = 0; m < n; ++m) {
    const int k = ids[m];
    bool selfLinked = false;
    bool linkedToOther = false;
    const auto row = links.find(k);
    if (row != links.end()) {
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
      alone[m] = true;
      groups.insert(group);
      setGroup(k, group);
      ++group;
    }
  }

  std::vector<std::vector<int>> successors(static_cast<size_t>(n));
  for (int m = 0; m < n; ++m) {
    const auto row = links.find(ids[m]);
    if (row == links.end()) continue;
    for (const auto& [j, linked] : row->second) {
      const auto target = indexOf.find(j);
      if (linked && target != indexOf.end()) successors[m].push_back(target->second);
    }
  }
  // Marks every member reachable from `from` by one link or more, through members only; a member
  // already marked is not entered again (what it reaches is marked already).
  std::vector<int> stack;
  const auto markReachable = [&](int from, std::vector<int>& mark, int value) {
    stack.assign(successors[from].begin(), successors[from].end());
    while (!stack.empty()) {
      const int m = stack.back();
      stack.pop_back();
      if (mark[m] != 0) continue;
      mark[m] = value;
      stack.insert(stack.end(), successors[m].begin(), successors[m].end());
    }
  };

  // The groups are formed from the smallest member not yet reached, in id order, each taking every
  // member it reaches; a member reached again later moves to the later group. So each member ends
  // in the last group whose starting member reaches it.
  std::vector<int> reached(static_cast<size_t>(n), 0);
  std::vector<std::pair<int, int>> starts;  // (member, group number)
  for (int m = 0; m < n; ++m) {
    if (alone[m] || reached[m] != 0) continue;
    starts.emplace_back(m, group);
    groups.insert(group);
    ++group;
    markReachable(m, reached, 1);
  }
  for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
    if (finalGroup[start->first] != 0) continue;  // a later group reaches it and all it reaches
    markReachable(start->first, finalGroup, start->second);
  }
  for (int m = 0; m < n; ++m) {
    if (finalGroup[m] != 0) setGroup(ids[m], finalGroup[m]);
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
