#pragma once
// The project: every shot, stitch, camera device, entity, locator, calibration manipulator and contour
// under its element id, a selection list per element kind, the current frame, the modified flag, the
// project's markers and output settings, and the name server that keeps element names unique. The
// database's own name is the project's name. It knows nothing of files or of the user interface, and
// publishes no notifier: the kernel does that around its calls.
//
// The database owns every element filed in its maps. Removing an element hands it back to the caller.
// Entities whose "deleted with project" flag is clear are never deleted by the database: emptying the
// project leaves them filed, and destroying the database drops them unfiled.
//
// Each kind's counter only grows, so ids are not reused while it lasts. Once a counter has run out of
// serials (an id with the largest serial was filed), adding takes the lowest serial that no element of
// the kind holds (for locators and markers, which share a counter: that no locator and no marker
// holds); only when every serial is in use do the add operations answer -1 and leave the element with
// the caller.
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/CtbString.h"
#include "database/CtbCachedMap.h"
#include "database/CtbCameraDevice.h"
#include "database/CtbContour.h"
#include "database/CtbDatabaseHandlers.h"
#include "database/CtbElement.h"
#include "database/CtbEntity.h"
#include "database/CtbLocator.h"
#include "database/CtbMapIterator.h"
#include "database/CtbMarkerDatabase.h"
#include "database/CtbMonoCalibrationManip.h"
#include "database/CtbNameServer.h"
#include "database/CtbQuiltorRenderParams.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"

class CtbDatabase : public CtbElementNamed {
 public:
  static constexpr const char* kDefaultApplicationName = "TAMBLOR";

  explicit CtbDatabase(bool uniqueNames);
  CtbDatabase(const CtbDatabase&) = delete;
  CtbDatabase& operator=(const CtbDatabase&) = delete;
  ~CtbDatabase() override;

  // The mesh factory every new database starts with; the project loader installs its own.
  static void SetDefaultMeshFactory(CtbMeshFactory factory);
  static CtbMeshFactory GetDefaultMeshFactory();

  // Shots (kind 1).
  CtbMapIterator<CtbShot*> GetShotIterator() { return CtbMapIterator<CtbShot*>(&shots_); }
  CtbMapIterator<CtbShot*> GetShotIterator() const { return CtbMapIterator<CtbShot*>(&shots_); }
  CtbShot* GetShot(int id) const { return Get(shots_, id); }
  int AddShot(CtbShot* shot, bool markModified) { return Add(shots_, shotCounter_, kElementKindShot, shot, markModified); }
  bool InsertShot(CtbShot* shot, int id, bool markModified) { return Insert(shots_, shotCounter_, shot, id, markModified); }
  CtbShot* RemoveShot(int id, bool markModified) { return Remove(shots_, id, markModified); }
  void RenameShot(int id, const CtbString& name) { Rename(shots_, id, name); }

  // Stitches (kind 2).
  CtbMapIterator<CtbStitch*> GetStitchIterator() { return CtbMapIterator<CtbStitch*>(&stitches_); }
  CtbMapIterator<CtbStitch*> GetStitchIterator() const { return CtbMapIterator<CtbStitch*>(&stitches_); }
  CtbStitch* GetStitch(int id) const { return Get(stitches_, id); }
  int AddStitch(CtbStitch* stitch, bool markModified) {
    return Add(stitches_, stitchCounter_, kElementKindStitch, stitch, markModified);
  }
  bool InsertStitch(CtbStitch* stitch, int id, bool markModified) {
    return Insert(stitches_, stitchCounter_, stitch, id, markModified);
  }
  CtbStitch* RemoveStitch(int id, bool markModified) { return Remove(stitches_, id, markModified); }
  void RenameStitch(int id, const CtbString& name) { Rename(stitches_, id, name); }

  // Camera devices (kind 3).
  CtbMapIterator<CtbCameraDevice*> GetCameraDeviceIterator() { return CtbMapIterator<CtbCameraDevice*>(&devices_); }
  CtbMapIterator<CtbCameraDevice*> GetCameraDeviceIterator() const {
    return CtbMapIterator<CtbCameraDevice*>(&devices_);
  }
  CtbCameraDevice* GetCameraDevice(int id) const { return Get(devices_, id); }
  int AddCameraDevice(CtbCameraDevice* device, bool markModified) {
    return Add(devices_, deviceCounter_, kElementKindCameraDevice, device, markModified);
  }
  bool InsertCameraDevice(CtbCameraDevice* device, int id, bool markModified) {
    return Insert(devices_, deviceCounter_, device, id, markModified);
  }
  CtbCameraDevice* RemoveCameraDevice(int id, bool markModified) { return Remove(devices_, id, markModified); }
  void RenameCameraDevice(int id, const CtbString& name) { Rename(devices_, id, name); }

  // Entities (kind 4).
  CtbMapIterator<CtbEntity*> GetEntityIterator() { return CtbMapIterator<CtbEntity*>(&entities_); }
  CtbMapIterator<CtbEntity*> GetEntityIterator() const { return CtbMapIterator<CtbEntity*>(&entities_); }
  CtbEntity* GetEntity(int id) const { return Get(entities_, id); }
  int AddEntity(CtbEntity* entity, bool markModified) {
    return Add(entities_, entityCounter_, kElementKindEntity, entity, markModified);
  }
  bool InsertEntity(CtbEntity* entity, int id, bool markModified) {
    return Insert(entities_, entityCounter_, entity, id, markModified);
  }
  CtbEntity* RemoveEntity(int id, bool markModified) { return Remove(entities_, id, markModified); }
  // Emptying the database leaves the entity counter running, so that entities kept filed never
  // share an id with new ones; with no entity filed it may start again at 0. False when entities
  // are filed (the counter stays).
  bool RestartEntityCounter() {
    if (GetEntityIterator().Count() != 0) return false;
    entityCounter_.Reset();
    return true;
  }
  void RenameEntity(int id, const CtbString& name) { Rename(entities_, id, name); }

  // Locators (kind 5).
  CtbMapIterator<CtbLocator*> GetLocatorIterator() { return CtbMapIterator<CtbLocator*>(&locators_); }
  CtbMapIterator<CtbLocator*> GetLocatorIterator() const { return CtbMapIterator<CtbLocator*>(&locators_); }
  CtbLocator* GetLocator(int id) const { return Get(locators_, id); }
  int AddLocator(CtbLocator* locator, bool markModified) {
    return Add(locators_, locatorCounter_, kElementKindLocator, locator, markModified);
  }
  bool InsertLocator(CtbLocator* locator, int id, bool markModified) {
    return Insert(locators_, locatorCounter_, locator, id, markModified);
  }
  CtbLocator* RemoveLocator(int id, bool markModified) { return Remove(locators_, id, markModified); }
  void RenameLocator(int id, const CtbString& name) { Rename(locators_, id, name); }

  // Calibration manipulators (kind 6).
  CtbMapIterator<CtbMonoCalibrationManip*> GetMonoCalibrationManipIterator() {
    return CtbMapIterator<CtbMonoCalibrationManip*>(&manips_);
  }
  CtbMapIterator<CtbMonoCalibrationManip*> GetMonoCalibrationManipIterator() const {
    return CtbMapIterator<CtbMonoCalibrationManip*>(&manips_);
  }
  CtbMonoCalibrationManip* GetMonoCalibrationManip(int id) const { return Get(manips_, id); }
  int AddMonoCalibrationManip(CtbMonoCalibrationManip* manip, bool markModified) {
    return Add(manips_, manipCounter_, kElementKindMonoCalibrationManip, manip, markModified);
  }
  bool InsertMonoCalibrationManip(CtbMonoCalibrationManip* manip, int id, bool markModified) {
    return Insert(manips_, manipCounter_, manip, id, markModified);
  }
  CtbMonoCalibrationManip* RemoveMonoCalibrationManip(int id, bool markModified) {
    return Remove(manips_, id, markModified);
  }
  void RenameMonoCalibrationManip(int id, const CtbString& name) { Rename(manips_, id, name); }

  // Contours (kind 7).
  CtbMapIterator<CtbContour*> GetContourIterator() { return CtbMapIterator<CtbContour*>(&contours_); }
  CtbMapIterator<CtbContour*> GetContourIterator() const { return CtbMapIterator<CtbContour*>(&contours_); }
  CtbContour* GetContour(int id) const { return Get(contours_, id); }
  int AddContour(CtbContour* contour, bool markModified) {
    return Add(contours_, contourCounter_, kElementKindContour, contour, markModified);
  }
  bool InsertContour(CtbContour* contour, int id, bool markModified) {
    return Insert(contours_, contourCounter_, contour, id, markModified);
  }
  CtbContour* RemoveContour(int id, bool markModified) { return Remove(contours_, id, markModified); }
  void RenameContour(int id, const CtbString& name) { Rename(contours_, id, name); }

  // Counters, reset, emptying.
  void Reset();
  void DeleteAllElements();
  void SetModified(bool modified) { modified_ = modified; }
  bool IsModified() const { return modified_; }
  void SetFilesRelocated(bool relocated) { filesRelocated_ = relocated; }
  bool AreFilesRelocated() const { return filesRelocated_; }

  // Handlers and the mesh factory.
  void SetCreateShotHandler(CtbCreateShotHandler* handler) { createShotHandler_ = handler; }
  CtbCreateShotHandler* GetCreateShotHandler() const { return createShotHandler_; }
  void SetShotLoadedHandler(CtbShotLoadedHandler* handler) { shotLoadedHandler_ = handler; }
  CtbShotLoadedHandler* GetShotLoadedHandler() const { return shotLoadedHandler_; }
  void SetDisplayMessageHandler(CtbDisplayMessageHandler* handler) { displayMessageHandler_ = handler; }
  CtbDisplayMessageHandler* GetDisplayMessageHandler() const { return displayMessageHandler_; }
  void SetMeshFactory(CtbMeshFactory factory) { meshFactory_ = factory; }
  bool HasMeshFactory() const { return meshFactory_ != nullptr; }
  // The factory's mesh, or null when there is no factory or it fails.
  CtbEntity* CreateMesh(CxmlElement* element, int value) const {
    return meshFactory_ != nullptr ? meshFactory_(element, value) : nullptr;
  }

  // Frames.
  int GetCurrentFrame() const { return currentFrame_; }
  void SetCurrentFrame(int frame) { currentFrame_ = frame; }
  void GetFrameRange(int& first, int& last) const {
    first = firstFrame_;
    last = lastFrame_;
  }
  std::pair<int, int> GetFrameRange() const { return {firstFrame_, lastFrame_}; }
  // Equal ends set the current frame and keep the range; otherwise the range becomes (smaller, larger).
  void SetFrameRange(int a, int b);

  // Selection: one list per element kind, the most recently added id first.
  void Select(int id);
  bool AddToSelection(int id);
  void ToggleSelection(int id);
  bool Deselect(int id);
  void ClearSelection(int kind);
  void ClearAllSelections();
  bool IsSelected(int id);
  bool IsInCurrentSelection(int id);
  // Asks without creating the kind's list.
  bool HasSelection(int kind) const;
  bool IsSelectionKind(int kind) const { return kind == selectionKind_; }
  int GetSelectionKind() const { return selectionKind_; }
  CtbDequeIterator<int> GetSelection(int kind) { return CtbDequeIterator<int>(selections_[kind]); }
  CtbDequeIterator<int> GetCurrentSelection() { return GetSelection(selectionKind_); }
  // How many kinds have a selection list, empty or not.
  int GetSelectionListCount() const { return static_cast<int>(selections_.size()); }

  // Markers.
  CtbMarkerDatabase& GetMarkerDatabase() { return markers_; }
  const CtbMarkerDatabase& GetMarkerDatabase() const { return markers_; }
  // The marker's new number, drawn from the locator counter, or -1 when the marker was refused.
  int AddMarker(const CtbMarker& marker, int key1, int key2, int key3);
  bool InsertMarker(const CtbMarker& marker, int key1, int key2, int key3, int number);

  // The project's output settings.
  CtbQuiltorRenderParams& GetRenderParams() { return renderParams_; }
  const CtbQuiltorRenderParams& GetRenderParams() const { return renderParams_; }
  // A new copy of the output settings, owned by the caller.
  std::unique_ptr<CtbQuiltorRenderParams> CopyRenderParams() const {
    return std::make_unique<CtbQuiltorRenderParams>(renderParams_);
  }

  CtbNameServer& GetNameServer() { return nameServer_; }
  const CtbNameServer& GetNameServer() const { return nameServer_; }
  bool HasUniqueNames() const { return uniqueNames_; }
  CtbString GetApplicationName() const { return applicationName_; }
  void SetApplicationName(const CtbString& name) { applicationName_ = name; }

  // The counters' current values, by kind 1 to 7 (0 for any other kind).
  int32_t GetCounter(int kind) const;

 private:
  template <class T>
  static T* Get(const CtbCachedMap<T*>& map, int id) {
    T* const* found = map.Lookup(id);
    return found != nullptr ? *found : nullptr;
  }
  template <class T>
  int Add(CtbCachedMap<T*>& map, CtbElementIdCounter& counter, int kind, T* element, bool markModified);
  template <class T>
  bool Insert(CtbCachedMap<T*>& map, CtbElementIdCounter& counter, T* element, int id, bool markModified);
  // The id of the kind with the lowest serial no element of the map holds, nor (for locators) any
  // marker number; kNoElementId when every serial is in use.
  template <class T>
  CtbElementId LowestFreeId(const CtbCachedMap<T*>& map, int kind) const;
  // The serials of every locator and the number of every marker.
  std::vector<int32_t> LocatorSerialsAndMarkerNumbers() const;
  template <class T>
  T* Remove(CtbCachedMap<T*>& map, int id, bool markModified);
  template <class T>
  void Rename(CtbCachedMap<T*>& map, int id, const CtbString& name);
  template <class T>
  void DeleteAll(CtbCachedMap<T*>& map);
  void DeleteRemovableEntities();
  void SetEveryEntitySelected(int selectedId);
  // The kind's list, created empty when missing.
  std::deque<int>& SelectionList(int kind) { return selections_[kind]; }
  static bool ListHolds(const std::deque<int>& list, int id);

  CtbCachedMap<CtbShot*> shots_;
  CtbElementIdCounter shotCounter_;
  CtbCachedMap<CtbStitch*> stitches_;
  CtbElementIdCounter stitchCounter_;
  CtbCachedMap<CtbCameraDevice*> devices_;
  CtbElementIdCounter deviceCounter_;
  CtbCachedMap<CtbEntity*> entities_;
  CtbElementIdCounter entityCounter_;
  CtbCachedMap<CtbLocator*> locators_;
  // Also numbers the markers.
  CtbElementIdCounter locatorCounter_;
  CtbCachedMap<CtbMonoCalibrationManip*> manips_;
  CtbElementIdCounter manipCounter_;
  CtbCachedMap<CtbContour*> contours_;
  CtbElementIdCounter contourCounter_;
  CtbString applicationName_{kDefaultApplicationName};
  int currentFrame_ = 0;
  int firstFrame_ = 0;
  int lastFrame_ = 0;
  std::map<int, std::deque<int>> selections_;
  // The kind of the last Select or AddToSelection; 0 for none.
  int selectionKind_ = 0;
  bool modified_ = false;
  bool filesRelocated_ = false;
  CtbMarkerDatabase markers_;
  CtbQuiltorRenderParams renderParams_;
  CtbCreateShotHandler* createShotHandler_ = nullptr;
  CtbShotLoadedHandler* shotLoadedHandler_ = nullptr;
  CtbDisplayMessageHandler* displayMessageHandler_ = nullptr;
  CtbMeshFactory meshFactory_ = nullptr;
  CtbNameServer nameServer_;
  const bool uniqueNames_;
};
