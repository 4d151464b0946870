#include "database/CtbDatabase.h"

#include <algorithm>
#include <utility>

namespace {

CtbMeshFactory& DefaultMeshFactory() {
  static CtbMeshFactory factory = nullptr;
  return factory;
}

}  // namespace

void CtbDatabase::SetDefaultMeshFactory(CtbMeshFactory factory) { DefaultMeshFactory() = factory; }
CtbMeshFactory CtbDatabase::GetDefaultMeshFactory() { return DefaultMeshFactory(); }

CtbDatabase::CtbDatabase(bool uniqueNames) : meshFactory_(DefaultMeshFactory()), uniqueNames_(uniqueNames) {
  Reset();
  entityCounter_.Reset();
}

CtbDatabase::~CtbDatabase() {
  DeleteAllElements();
  // What is left are entities the database must not delete.
  entities_.EraseAll();
}

void CtbDatabase::Reset() {
  selectionKind_ = 0;
  modified_ = false;
  filesRelocated_ = false;
  currentFrame_ = 0;
  firstFrame_ = 0;
  lastFrame_ = 0;
  createShotHandler_ = nullptr;
  shotLoadedHandler_ = nullptr;
  displayMessageHandler_ = nullptr;
  shotCounter_.Reset();
  stitchCounter_.Reset();
  deviceCounter_.Reset();
  locatorCounter_.Reset();
  manipCounter_.Reset();
  contourCounter_.Reset();
}

int32_t CtbDatabase::GetCounter(int kind) const {
  switch (kind) {
    case kElementKindShot: return shotCounter_.Value();
    case kElementKindStitch: return stitchCounter_.Value();
    case kElementKindCameraDevice: return deviceCounter_.Value();
    case kElementKindEntity: return entityCounter_.Value();
    case kElementKindLocator: return locatorCounter_.Value();
    case kElementKindMonoCalibrationManip: return manipCounter_.Value();
    case kElementKindContour: return contourCounter_.Value();
    default: return 0;
  }
}

std::vector<int32_t> CtbDatabase::LocatorSerialsAndMarkerNumbers() const {
  std::vector<int32_t> used;
  for (const auto& [id, locator] : locators_.GetEntries()) used.push_back(ElementSerialOf(id));
  int keys[CtbMarkerDatabase::kDimensionCount];
  for (int p = 0; p < markers_.GetSize(); ++p) {
    markers_.GetKeysAt(0, p, keys);
    used.push_back(ElementSerialOf(keys[CtbMarkerDatabase::kDimensionNumber]));
  }
  return used;
}

template <class T>
CtbElementId CtbDatabase::LowestFreeId(const CtbCachedMap<T*>& map, int kind) const {
  std::vector<int32_t> used;
  if (kind == kElementKindLocator) used = LocatorSerialsAndMarkerNumbers();
  const auto& entries = map.GetEntries();
  for (auto it = entries.lower_bound(MakeElementId(kind, 0)); it != entries.end() && ElementKindOf(it->first) == kind;
       ++it) {
    used.push_back(ElementSerialOf(it->first));
  }
  const int32_t serial = LowestFreeSerial(std::move(used));
  return serial < 0 ? kNoElementId : MakeElementId(kind, serial);
}

template <class T>
int CtbDatabase::Add(CtbCachedMap<T*>& map, CtbElementIdCounter& counter, int kind, T* element, bool markModified) {
  CtbElementId id = counter.IssueId(kind);
  // The counter is used up: the lowest serial no element holds, once every serial above has been had.
  if (id == kNoElementId) id = LowestFreeId(map, kind);
  if (id == kNoElementId) return kNoElementId;  // every serial of the kind is in use: nothing is filed
  element->id = id;
  if (uniqueNames_) element->SetName(nameServer_.MakeUnique(element->GetName()));
  map.File(id, element);
  if (markModified) modified_ = true;
  return id;
}

template <class T>
bool CtbDatabase::Insert(CtbCachedMap<T*>& map, CtbElementIdCounter& counter, T* element, int id,
                         bool markModified) {
  // Seeking leaves the cache on the entry in use; -1 names the lowest id, which a non-empty map has.
  if (map.Seek(id)) return false;
  // Nothing to file under "the lowest id" of an empty map.
  if (id == kNoElementId) return false;
  counter.RaiseTo(id);
  element->id = id;
  if (uniqueNames_) element->SetName(nameServer_.MakeUnique(element->GetName()));
  map.File(id, element);
  if (markModified) modified_ = true;
  return true;
}

template <class T>
T* CtbDatabase::Remove(CtbCachedMap<T*>& map, int id, bool markModified) {
  Deselect(id);
  // Only lookups read -1 as the lowest id.
  if (id == kNoElementId || !map.Contains(id)) return nullptr;
  T* element = *map.Lookup(id);
  map.Erase(id);
  if (uniqueNames_ && element != nullptr) nameServer_.Release(element->GetName());
  if (markModified) modified_ = true;
  return element;
}

template <class T>
void CtbDatabase::Rename(CtbCachedMap<T*>& map, int id, const CtbString& name) {
  if (id == kNoElementId || !map.Contains(id)) return;
  T* element = *map.Lookup(id);
  if (element == nullptr) return;
  if (uniqueNames_) {
    nameServer_.Release(element->GetName());
    element->SetName(nameServer_.MakeUnique(name));
  } else {
    element->SetName(name);
  }
}

template <class T>
void CtbDatabase::DeleteAll(CtbCachedMap<T*>& map) {
  for (const auto& [id, element] : map.GetEntries()) {
    if (element == nullptr) continue;
    if (uniqueNames_) nameServer_.Release(element->GetName());
    delete element;
  }
  map.EraseAll();
}

void CtbDatabase::DeleteRemovableEntities() {
  // Erasing invalidates the walk: it starts again from the lowest id after each removal.
  bool erased = true;
  while (erased) {
    erased = false;
    for (const auto& [id, entity] : entities_.GetEntries()) {
      if (entity == nullptr || !entity->TestFlag(CtbEntity::kFlagDeletedWithProject)) continue;
      if (uniqueNames_) nameServer_.Release(entity->GetName());
      const int key = id;
      delete entity;
      entities_.Erase(key);
      erased = true;
      break;
    }
  }
}

void CtbDatabase::DeleteAllElements() {
  DeleteAll(shots_);
  DeleteAll(stitches_);
  DeleteAll(devices_);
  DeleteAll(locators_);
  DeleteAll(manips_);
  DeleteAll(contours_);
  DeleteRemovableEntities();
  selections_.clear();
  SetEveryEntitySelected(kNoElementId);
  markers_.Clear();
  renderParams_.SetDefaults();
  Reset();
}

void CtbDatabase::SetFrameRange(int a, int b) {
  if (a == b) {
    currentFrame_ = a;
    return;
  }
  firstFrame_ = std::min(a, b);
  lastFrame_ = std::max(a, b);
}

void CtbDatabase::SetEveryEntitySelected(int selectedId) {
  for (const auto& [id, entity] : entities_.GetEntries()) {
    if (entity != nullptr) entity->SetSelected(selectedId != kNoElementId && id == selectedId);
  }
}

bool CtbDatabase::ListHolds(const std::deque<int>& list, int id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

void CtbDatabase::Select(int id) {
  const int kind = ElementKindOf(id);
  selectionKind_ = kind;
  std::deque<int>& list = SelectionList(kind);
  if (list.size() == 1 && list.front() == id) return;
  list.clear();
  list.push_back(id);
  if (kind == kElementKindEntity) SetEveryEntitySelected(id);
  modified_ = true;
}

bool CtbDatabase::AddToSelection(int id) {
  const int kind = ElementKindOf(id);
  selectionKind_ = kind;
  std::deque<int>& list = SelectionList(kind);
  if (ListHolds(list, id)) return true;
  list.push_front(id);
  if (kind == kElementKindEntity) {
    if (CtbEntity* entity = id == kNoElementId ? nullptr : GetEntity(id)) entity->SetSelected(true);
  }
  modified_ = true;
  return true;
}

void CtbDatabase::ToggleSelection(int id) {
  if (IsSelected(id))
    Deselect(id);
  else
    AddToSelection(id);
  modified_ = true;
}

bool CtbDatabase::Deselect(int id) {
  const int kind = ElementKindOf(id);
  std::deque<int>& list = SelectionList(kind);
  const auto found = std::find(list.begin(), list.end(), id);
  if (found == list.end()) return false;
  list.erase(found);
  if (kind == kElementKindEntity) {
    if (CtbEntity* entity = id == kNoElementId ? nullptr : GetEntity(id)) entity->SetSelected(false);
  }
  modified_ = true;
  return true;
}

void CtbDatabase::ClearSelection(int kind) {
  std::deque<int>& list = SelectionList(kind);
  if (!list.empty()) {
    list.clear();
    modified_ = true;
  }
  if (kind == kElementKindEntity) SetEveryEntitySelected(kNoElementId);
  if (kind == selectionKind_) selectionKind_ = 0;
}

void CtbDatabase::ClearAllSelections() {
  for (auto& [kind, list] : selections_) {
    if (!list.empty()) {
      list.clear();
      modified_ = true;
    }
  }
  selections_.clear();
  SetEveryEntitySelected(kNoElementId);
  selectionKind_ = 0;
}

bool CtbDatabase::IsSelected(int id) { return ListHolds(SelectionList(ElementKindOf(id)), id); }

bool CtbDatabase::IsInCurrentSelection(int id) { return ListHolds(SelectionList(selectionKind_), id); }

bool CtbDatabase::HasSelection(int kind) const {
  const auto found = selections_.find(kind);
  return found != selections_.end() && !found->second.empty();
}

int CtbDatabase::AddMarker(const CtbMarker& marker, int key1, int key2, int key3) {
  int32_t number = locatorCounter_.IssueSerial();
  if (number < 0) number = LowestFreeSerial(LocatorSerialsAndMarkerNumbers());
  if (number < 0) return -1;
  const int keys[CtbMarkerDatabase::kDimensionCount] = {key1, key2, key3, number};
  return markers_.Append(marker, keys) ? number : -1;
}

bool CtbDatabase::InsertMarker(const CtbMarker& marker, int key1, int key2, int key3, int number) {
  locatorCounter_.RaiseTo(number);
  const int keys[CtbMarkerDatabase::kDimensionCount] = {key1, key2, key3, number};
  return markers_.Append(marker, keys);
}

// The seven element families share these steps; the header's one-line operations call them.
template int CtbDatabase::Add<CtbShot>(CtbCachedMap<CtbShot*>&, CtbElementIdCounter&, int, CtbShot*, bool);
template bool CtbDatabase::Insert<CtbShot>(CtbCachedMap<CtbShot*>&, CtbElementIdCounter&, CtbShot*, int, bool);
template CtbShot* CtbDatabase::Remove<CtbShot>(CtbCachedMap<CtbShot*>&, int, bool);
template void CtbDatabase::Rename<CtbShot>(CtbCachedMap<CtbShot*>&, int, const CtbString&);
template int CtbDatabase::Add<CtbStitch>(CtbCachedMap<CtbStitch*>&, CtbElementIdCounter&, int, CtbStitch*, bool);
template bool CtbDatabase::Insert<CtbStitch>(CtbCachedMap<CtbStitch*>&, CtbElementIdCounter&, CtbStitch*, int, bool);
template CtbStitch* CtbDatabase::Remove<CtbStitch>(CtbCachedMap<CtbStitch*>&, int, bool);
template void CtbDatabase::Rename<CtbStitch>(CtbCachedMap<CtbStitch*>&, int, const CtbString&);
template int CtbDatabase::Add<CtbCameraDevice>(CtbCachedMap<CtbCameraDevice*>&, CtbElementIdCounter&, int, CtbCameraDevice*, bool);
template bool CtbDatabase::Insert<CtbCameraDevice>(CtbCachedMap<CtbCameraDevice*>&, CtbElementIdCounter&, CtbCameraDevice*, int, bool);
template CtbCameraDevice* CtbDatabase::Remove<CtbCameraDevice>(CtbCachedMap<CtbCameraDevice*>&, int, bool);
template void CtbDatabase::Rename<CtbCameraDevice>(CtbCachedMap<CtbCameraDevice*>&, int, const CtbString&);
template int CtbDatabase::Add<CtbEntity>(CtbCachedMap<CtbEntity*>&, CtbElementIdCounter&, int, CtbEntity*, bool);
template bool CtbDatabase::Insert<CtbEntity>(CtbCachedMap<CtbEntity*>&, CtbElementIdCounter&, CtbEntity*, int, bool);
template CtbEntity* CtbDatabase::Remove<CtbEntity>(CtbCachedMap<CtbEntity*>&, int, bool);
template void CtbDatabase::Rename<CtbEntity>(CtbCachedMap<CtbEntity*>&, int, const CtbString&);
template int CtbDatabase::Add<CtbLocator>(CtbCachedMap<CtbLocator*>&, CtbElementIdCounter&, int, CtbLocator*, bool);
template bool CtbDatabase::Insert<CtbLocator>(CtbCachedMap<CtbLocator*>&, CtbElementIdCounter&, CtbLocator*, int, bool);
template CtbLocator* CtbDatabase::Remove<CtbLocator>(CtbCachedMap<CtbLocator*>&, int, bool);
template void CtbDatabase::Rename<CtbLocator>(CtbCachedMap<CtbLocator*>&, int, const CtbString&);
template int CtbDatabase::Add<CtbMonoCalibrationManip>(CtbCachedMap<CtbMonoCalibrationManip*>&, CtbElementIdCounter&, int, CtbMonoCalibrationManip*, bool);
template bool CtbDatabase::Insert<CtbMonoCalibrationManip>(CtbCachedMap<CtbMonoCalibrationManip*>&, CtbElementIdCounter&, CtbMonoCalibrationManip*, int, bool);
template CtbMonoCalibrationManip* CtbDatabase::Remove<CtbMonoCalibrationManip>(CtbCachedMap<CtbMonoCalibrationManip*>&, int, bool);
template void CtbDatabase::Rename<CtbMonoCalibrationManip>(CtbCachedMap<CtbMonoCalibrationManip*>&, int, const CtbString&);
template int CtbDatabase::Add<CtbContour>(CtbCachedMap<CtbContour*>&, CtbElementIdCounter&, int, CtbContour*, bool);
template bool CtbDatabase::Insert<CtbContour>(CtbCachedMap<CtbContour*>&, CtbElementIdCounter&, CtbContour*, int, bool);
template CtbContour* CtbDatabase::Remove<CtbContour>(CtbCachedMap<CtbContour*>&, int, bool);
template void CtbDatabase::Rename<CtbContour>(CtbCachedMap<CtbContour*>&, int, const CtbString&);
