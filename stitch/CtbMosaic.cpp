/*
 * Keeps the shots of one stitching command in an id-ordered map of owned records. The per-shot
 * accessors go through Find, which yields null for an absent id, so a lookup does not create a
 * record as operator[] on the map would. Links are stored twice, once in each partner's record,
 * and SetLink and RemoveShot keep the two sides in step. Questions about the whole set scan the
 * records each time, so there is no separate count or group list to maintain.
 */
#include "stitch/CtbMosaic.h"

#include <algorithm>

CtbMosaic::CtbMosaicShot::CtbMosaicShot(double width_, double height_, int overlayMode_, int group_,
                                        const CtbIndexTableMap* pairEqualizations_, float equalizationFactor_,
                                        int pyramidLevels_, const CtbCameraParameters& camera_)
    : width(width_),
      height(height_),
      overlayMode(overlayMode_),
      group(group_),
      equalizationFactor(equalizationFactor_),
      pyramidLevels(pyramidLevels_),
      pairEqualizations(pairEqualizations_ ? std::make_unique<CtbIndexTableMap>(*pairEqualizations_) : nullptr),
      camera(camera_) {}

void CtbMosaic::AddShot(double width, double height, int32_t id, int overlayMode, int group,
                        const CtbIndexTableMap* pairEqualizations, float equalizationFactor, int pyramidLevels,
                        const CtbCameraParameters& camera) {
  // Build the record before dropping the old one: the tables handed in may be the old record's own.
  auto shot = std::make_unique<CtbMosaicShot>(width, height, overlayMode, group, pairEqualizations,
                                              equalizationFactor, pyramidLevels, camera);
  // emplace does not overwrite an existing key, so the old record has to go first. A shot added
  // again therefore starts with no links on either side.
  RemoveShot(id);
  shots_.emplace(id, std::move(shot));
}

bool CtbMosaic::RemoveShot(int32_t id) {
  auto it = shots_.find(id);
  if (it == shots_.end()) return false;
  shots_.erase(it);
  // Without this loop, a shot added later under the same id would already look linked from its
  // former partners' side.
  for (auto& [otherId, shot] : shots_) shot->links.erase(id);
  return true;
}

CtbMosaic::CtbMosaicShot* CtbMosaic::Find(int32_t id) {
  auto it = shots_.find(id);
  return it == shots_.end() ? nullptr : it->second.get();
}

const CtbMosaic::CtbMosaicShot* CtbMosaic::Find(int32_t id) const {
  auto it = shots_.find(id);
  return it == shots_.end() ? nullptr : it->second.get();
}

namespace {
// What the camera accessors hand out for an absent id; the computation never asks, and a record
// that does not exist must not be made for it.
CtbCameraParameters& AbsentCamera() {
  // One object per thread, reset on each call, so values written through one returned reference do
  // not show up in the next absent lookup. Two such references in a thread name the same object.
  static thread_local CtbCameraParameters camera;
  camera = CtbCameraParameters();
  return camera;
}
}  // namespace

CtbCameraParameters& CtbMosaic::GetCamera(int32_t id) {
  CtbMosaicShot* shot = Find(id);
  return shot ? shot->camera : AbsentCamera();
}

const CtbCameraParameters& CtbMosaic::GetCamera(int32_t id) const {
  const CtbMosaicShot* shot = Find(id);
  return shot ? shot->camera : AbsentCamera();
}

void CtbMosaic::SetCamera(int32_t id, const CtbCameraParameters& camera) {
  if (CtbMosaicShot* shot = Find(id)) shot->camera = camera;
}

std::pair<double, double> CtbMosaic::GetImageSize(int32_t id) const {
  const CtbMosaicShot* shot = Find(id);
  return shot ? std::make_pair(shot->width, shot->height) : std::make_pair(0.0, 0.0);
}

int CtbMosaic::GetImageWidth(int32_t id) const {
  const CtbMosaicShot* shot = Find(id);
  // The size is stored as a double and the cast drops the fraction, so 1999.7 gives 1999.
  return shot ? static_cast<int>(shot->width) : 0;
}

int CtbMosaic::GetImageHeight(int32_t id) const {
  const CtbMosaicShot* shot = Find(id);
  return shot ? static_cast<int>(shot->height) : 0;
}

int CtbMosaic::GetOverlayMode(int32_t id) const {
  const CtbMosaicShot* shot = Find(id);
  return shot ? shot->overlayMode : 0;
}

int CtbMosaic::GetPyramidLevels(int32_t id) const {
  const CtbMosaicShot* shot = Find(id);
  return shot ? shot->pyramidLevels : 0;
}

float CtbMosaic::GetEqualizationFactor(int32_t id) const {
  const CtbMosaicShot* shot = Find(id);
  return shot ? shot->equalizationFactor : 0.0f;
}

CtbIndexTableMap* CtbMosaic::GetPairEqualizations(int32_t id) {
  CtbMosaicShot* shot = Find(id);
  return shot ? shot->pairEqualizations.get() : nullptr;
}

const CtbIndexTableMap* CtbMosaic::GetPairEqualizations(int32_t id) const {
  const CtbMosaicShot* shot = Find(id);
  return shot ? shot->pairEqualizations.get() : nullptr;
}

void CtbMosaic::SetPairEqualizations(int32_t id, const CtbIndexTableMap* tables) {
  CtbMosaicShot* shot = Find(id);
  if (!shot) return;
  // Copy first: `tables` may be the record's own copy.
  std::unique_ptr<CtbIndexTableMap> copy = tables ? std::make_unique<CtbIndexTableMap>(*tables) : nullptr;
  shot->pairEqualizations = std::move(copy);
}

int CtbMosaic::GetGroup(int32_t id) const {
  const CtbMosaicShot* shot = Find(id);
  return shot ? shot->group : 0;
}

void CtbMosaic::SetGroup(int32_t id, int group) {
  if (CtbMosaicShot* shot = Find(id)) shot->group = group;
}

bool CtbMosaic::IsStitched(int32_t id) const {
  const CtbMosaicShot* shot = Find(id);
  return shot && shot->group > 0;
}

int CtbMosaic::CountStitched() const {
  return static_cast<int>(
      std::count_if(shots_.begin(), shots_.end(), [](const auto& entry) { return entry.second->group > 0; }));
}

// When `to` is already in use the two groups merge for good: groups 1, 2, 2 become 1, 1, 1 after
// RenameGroup(2, 1).
void CtbMosaic::RenameGroup(int from, int to) {
  for (auto& [id, shot] : shots_) {
    if (shot->group == from) shot->group = to;
  }
}

int CtbMosaic::GetNextGroup() const {
  // Starting at 0 leaves negative groups out. Gaps are not refilled: groups 0, 2 and 5 give 6, a
  // number no present shot has.
  int largest = 0;
  for (const auto& [id, shot] : shots_) largest = std::max(largest, shot->group);
  return largest + 1;
}

int CtbMosaic::CollectGroups(std::set<int>& groups) const {
  groups.clear();
  for (const auto& [id, shot] : shots_) groups.insert(shot->group);
  return GetNextGroup();
}

void CtbMosaic::SetLink(int32_t a, int32_t b, bool linked) {
  CtbMosaicShot* shotA = Find(a);
  CtbMosaicShot* shotB = Find(b);
  // Both ends or neither, so that the two sides always agree.
  if (!shotA || !shotB) return;
  // operator[] makes a missing entry, so Unlink leaves a false entry behind instead of removing
  // one, even for a pair that was never linked.
  shotA->links[b] = linked;
  shotB->links[a] = linked;
}

void CtbMosaic::Link(int32_t a, int32_t b) { SetLink(a, b, true); }

void CtbMosaic::Unlink(int32_t a, int32_t b) { SetLink(a, b, false); }

bool CtbMosaic::IsLinked(int32_t a, int32_t b) const {
  const CtbMosaicShot* shot = Find(a);
  if (!shot) return false;
  auto it = shot->links.find(b);
  // Presence alone is not enough, since an entry written by Unlink is there but false.
  return it != shot->links.end() && it->second;
}

bool CtbMosaic::HasActiveLink(int32_t a) const {
  const CtbMosaicShot* shot = Find(a);
  if (!shot) return false;
  // The values are tested for the same reason: a non-empty map can still mean no active link.
  return std::any_of(shot->links.begin(), shot->links.end(), [](const auto& link) { return link.second; });
}
