/*
 * Reads a saved project into an open database: it parses the markup at the given path, turns its
 * elements into database objects and hands back the first reason for a refusal. LoadProjectFile
 * drives the load and passes one LoadState through the helpers, which holds the id bases, the
 * paths, the version switches and what has to wait for the end. ReadPass runs twice, first for
 * elements that carry a serial and then for those without one, so fresh ids are handed out after
 * the named ones are taken. Within a pass later kinds refer to earlier ones, so locators come
 * before reference systems, and camera devices before shots and materials. Textures, the mosaic,
 * the scene objects and the rulers follow, and default materials are stripped last. A helper owns
 * a new object through a unique_ptr until the database accepts it.
 */
#include "project/CtbProjectReader.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/CtbPath.h"
#include "database/CtbDatabase.h"
#include "database/CtbHotSpot.h"
#include "database/CtbMarkerDatabase.h"
#include "database/CtbMask.h"
#include "database/CtbPolygon2D.h"
#include "database/CtbProperty.h"
#include "markup/CtbmlCameraFrame.h"
#include "markup/CtbmlCameraInfo.h"
#include "markup/CtbmlColor.h"
#include "markup/CtbmlContourMask.h"
#include "markup/CtbmlDocument.h"
#include "markup/CtbmlEqualizationFunction.h"
#include "markup/CtbmlHotSpot.h"
#include "markup/CtbmlImagePlane.h"
#include "markup/CtbmlLocator.h"
#include "markup/CtbmlLookupTable.h"
#include "markup/CtbmlMarker.h"
#include "markup/CtbmlMaterial.h"
#include "markup/CtbmlMesh.h"
#include "markup/CtbmlMosaic.h"
#include "markup/CtbmlPanorama.h"
#include "markup/CtbmlPosition.h"
#include "markup/CtbmlPreferences.h"
#include "markup/CtbmlProject.h"
#include "markup/CtbmlRectangle.h"
#include "markup/CtbmlReferenceSystem.h"
#include "markup/CtbmlRuler.h"
#include "markup/CtbmlSceneObject.h"
#include "markup/CtbmlShot.h"
#include "markup/CtbmlTransform.h"
#include "markup/CtbmlTransformComponents.h"
#include "markup/CtbmlVertex.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbVertex.h"
#include "project/CtbCheckFileHandler.h"
#include "project/CtbMarkupConversions.h"
#include "project/CtbmlParser.h"
#include "scene/CsgCamera.h"
#include "scene/CsgGroup.h"
#include "scene/CsgMaterial.h"
#include "scene/CsgMesh.h"
#include "scene/CsgRuler.h"
#include "image/CtbImage.h"
#include "scene/CsgTexture.h"
#include "scene/CsgTransformProperty.h"
#include "scene/CsgWorldSpace.h"
#include "stitch/CtbIndexTable.h"

using namespace markup_conversions;

namespace {

// Process-wide, not per database: it holds the answer for the latest load that got as far as
// comparing versions. A load that fails while parsing leaves the previous value.
bool g_oldFile = false;

// Below this version rows are flipped on reading: y values of markers and principal points are
// mirrored.
const std::string kVersion111 = "1.1.1";
// Below this version the equalisation of the shots may be skipped, depending on the application's
// name.
const std::string kVersion120 = "1.2.0";

// The counters of the kinds before the load: every serial of the file is shifted by its kind's.
struct Bases {
  int32_t shot = 0;
  int32_t device = 0;
  int32_t entity = 0;
  int32_t locator = 0;
  int32_t manip = 0;
};

// LoadProjectFile fills this struct by position, so a field added, moved or removed here needs the
// same change in that initialiser. The references must outlive the load; the document and the
// database do, as both exist before the state is built.
struct LoadState {
  CtbDatabase& database;
  CtbmlDocument& document;
  CtbmlProject& project;
  Bases bases;
  // -1 reads the whole project. Any other value is a set of bits of which bit 0 is tested here: it
  // selects materials, scene objects and rulers. Since -1 has bit 0 set too, the test (partMask &
  // 1) also holds for a whole read.
  int partMask;
  CsgTransformed* parent;
  // The full path of the project file being read, directory and file name together; stored
  // relative paths are resolved against it.
  CtbString loadedPath;
  // Where the project says it was saved, which may differ from where it is read now and may be
  // empty.
  CtbString savedPath;
  bool oldFile = false;
  bool skipEqualization = false;
  // Textures made while the materials are read, filed after the last material.
  std::vector<std::unique_ptr<CsgFileTexture>> textures;
  // The stitch this load made to collect the shots while no stitch was selected, if any.
  int temporaryStitchId = kNoElementId;
  // The shot ids the mosaic's list names, gathered once for all the shots read.
  std::unordered_set<int32_t> listedShots;
  // Kept apart from the set itself, so that a mosaic with an empty list is not walked again for
  // each further shot.
  bool listedShotsGathered = false;
  // Where texture files were found by an earlier read of the same file (see the header).
  std::map<std::u16string, CtbString>* foundTextures = nullptr;
  // Why the read failed, in words for the user: the first refusal met.
  std::string why;
};

// Fails the read, keeping the first reason given.
bool Refuse(LoadState& s, const std::string& why) {
  // The result is false on both paths, so a caller can report and leave in one statement: return
  // Refuse(...).
  if (s.why.empty()) s.why = why;
  return false;
}

// Versions compare unit by unit, a proper prefix being smaller ("1.10" is below "1.2.0").
bool VersionBelow(const std::string& version, const std::string& other) {
  return CtbString(TextFromMarkup(version)) < CtbString(TextFromMarkup(other));
}

// The component must not be null; callers test for that first. The scale applies to the three
// values alike and serves mainly to turn the file's degrees into radians.
CtbVect3<double> VectorOf(const CtbmlVectorComponent* c, double scale = 1.0) {
  return CtbVect3<double>(c->GetX() * scale, c->GetY() * scale, c->GetZ() * scale);
}

// The keyword of an element's code, compared with the database's table.
template <size_t N>
int IndexOfKeyword(const std::string& keyword, const char* const (&keywords)[N], int otherwise) {
  // The position in the table is the value that gets stored, so the order of a table must not
  // change. A null entry holds the place of a value that has no keyword: in a table {null, "a",
  // null, "b"}, "b" gives 3 and nothing can give 2.
  for (size_t i = 0; i < N; ++i)
    if (keywords[i] != nullptr && keyword == keywords[i]) return static_cast<int>(i);
  // The fallback need not be an index of the table; callers also pass an enumerator or a frame's
  // time.
  return otherwise;
}

// Goes from the markup's code to its keyword and from there to the device's state, so the two
// enumerations need not share their numbers. A keyword other than the three tested ends as
// kStatusC.
int CameraState(int code) {
  const std::string& keyword = CtbmlCameraInfo::StatusToString(code);
  if (keyword == "k") return CtbCameraDevice::kStatusK;
  if (keyword == "v") return CtbCameraDevice::kStatusV;
  if (keyword == "i") return CtbCameraDevice::kStatusI;
  return CtbCameraDevice::kStatusC;
}

// Files an element under its id (first pass) or a fresh one (second pass); false when the insert
// was refused (the id is taken), in which case the element stays with the caller.
template <class Element, class Insert, class Add>
bool File(Element* element, int32_t id, Insert&& insert, Add&& add) {
  // An id of 0 means the file named none, so the database picks one. Callers release their
  // unique_ptr on true and keep ownership on false.
  if (id != 0) return insert(element, id);
  return add(element) != kNoElementId;
}

// A rotation from its "R". The writer leaves out an "R" whose angles are all zero (which is not the
// identity but a half turn about x), so a missing one is read as those angles.
void ReadRotation(const CtbmlRotation* r, CtbMatrix33& rotation) {
  if (r != nullptr)
    MarkupAnglesToRotation(r->GetX(), r->GetY(), r->GetZ(), rotation);
  else
    MarkupAnglesToRotation(0, 0, 0, rotation);
}

// ---- Photo elements ------------------------------------------------------------------------------

void LoadLocator(LoadState& s, const CtbmlLocator& element) {
  auto locator = std::make_unique<CtbLocator>();
  locator->SetName(TextFromMarkup(element.GetName()));
  static const char* const kTypes[] = {"n", "k", "p", "a"};
  // An unknown keyword is read as kTypeP rather than refused.
  locator->type = IndexOfKeyword(CtbmlLocator::UToString(element.GetU()), kTypes, CtbLocator::kTypeP);
  if (const CtbmlPosition* p = element.GetPosition()) {
    // The flag tells a locator without a position from one that sits at the origin; the
    // coordinates alone could not. The colour below works the same way, where black would be the
    // ambiguous case.
    locator->hasPosition = true;
    locator->x = p->GetX();
    locator->y = p->GetY();
    locator->z = p->GetZ();
  }
  if (const CtbmlColor* c = element.GetColor()) {
    locator->hasColour = true;
    locator->red = c->GetRed();
    locator->green = c->GetGreen();
    locator->blue = c->GetBlue();
  }
  // The same base and kind are used for the markers of the shots and for the locators named by
  // reference systems, which is what ties them to this locator after the shift.
  const int32_t id = IdFromSerial(element.GetId(), s.bases.locator, kElementKindLocator);
  if (File(
          locator.get(), id, [&](CtbLocator* l, int32_t i) { return s.database.InsertLocator(l, i, false); },
          [&](CtbLocator* l) { return s.database.AddLocator(l, false); })) {
    locator.release();
  }
}

// Builds a calibration manipulator from six locators: slot 0 is the origin, slots 1, 2 and 3 are
// the first locators of axes 1, 2 and 3, and slots 4 and 5 are both locators of a second entry for
// axis 1. A system that leaves a slot at 0 yields no manipulator, and the load goes on.
void LoadManipulator(LoadState& s, const CtbmlReferenceSystem& element) {
  CtbElementId w[CtbMonoCalibrationManip::kLocatorCount] = {0, 0, 0, 0, 0, 0};
  const auto locatorId = [&](int serial) { return IdFromSerial(serial, s.bases.locator, kElementKindLocator); };
  w[0] = locatorId(element.GetOriginLocatorId());
  for (int i = 0; i < element.GetReferenceAxisCount(); ++i) {
    const CtbmlReferenceAxis* axis = element.GetReferenceAxis(static_cast<unsigned>(i));
    switch (axis->GetAxis()) {
      case 1:
        // Slot 1 doubles as the sign that axis 1 was already met. Entries for axes 1, 2, 3, 1 fill
        // slot 1, slot 2, slot 3 and then slots 4 and 5; with the two axis 1 entries swapped, the
        // pair would be split differently, so the file's order matters.
        if (w[1] == 0) {
          w[1] = locatorId(axis->GetLocator1Id());
        } else {
          w[4] = locatorId(axis->GetLocator1Id());
          w[5] = locatorId(axis->GetLocator2Id());
        }
        break;
      case 2: w[2] = locatorId(axis->GetLocator1Id()); break;
      case 3: w[3] = locatorId(axis->GetLocator1Id()); break;
      default: break;
    }
  }
  // Runs before the manipulator is made, as its constructor takes the six ids at once.
  for (CtbElementId id : w)
    if (id == 0) return;
  auto manip = std::make_unique<CtbMonoCalibrationManip>(w);
  manip->SetName(TextFromMarkup(element.GetName()));
  const int32_t id = IdFromSerial(element.GetId(), s.bases.manip, kElementKindMonoCalibrationManip);
  if (File(
          manip.get(), id,
          [&](CtbMonoCalibrationManip* m, int32_t i) { return s.database.InsertMonoCalibrationManip(m, i, false); },
          [&](CtbMonoCalibrationManip* m) { return s.database.AddMonoCalibrationManip(m, false); })) {
    manip.release();
  }
}

// ReadPass calls this for the first reference system of the project. An incomplete system, without
// two axes, a distance or valid references, simply leaves the project without this world space;
// the same system is still offered to LoadManipulator.
void LoadWorldSpace(LoadState& s, const CtbmlReferenceSystem& element) {
  // Axes 0 and 1 are read without a further test below.
  if (element.GetReferenceAxisCount() < 2) return;
  auto space = std::make_unique<CsgWorldSpace>();
  const auto locatorId = [&](int serial) { return IdFromSerial(serial, s.bases.locator, kElementKindLocator); };
  space->originLocatorId = locatorId(element.GetOriginLocatorId());
  space->firstAxisKind = element.GetReferenceAxis(0)->GetAxis();
  space->firstAxisLocatorId = locatorId(element.GetReferenceAxis(0)->GetLocator1Id());
  space->secondAxisKind = element.GetReferenceAxis(1)->GetAxis();
  space->secondAxisLocatorId = locatorId(element.GetReferenceAxis(1)->GetLocator1Id());
  const CtbmlReferenceDistance* distance = element.GetReferenceDistance();
  if (distance == nullptr) return;
  space->SetScale(distance->GetDistance());
  space->distanceLocatorIdA = locatorId(distance->GetLocator1Id());
  space->distanceLocatorIdB = locatorId(distance->GetLocator2Id());
  // Comes after the origin, both axes and both distance locators are set, since it judges the
  // references as a whole.
  if (!space->HasValidReferences()) return;
  space->SetName(TextFromMarkup(element.GetName()));
  // Filed under its own id like every element that names one, so that it cannot take the id of an
  // element read after it (a material) and comes back as it was saved.
  const int32_t id = IdFromSerial(element.GetId(), s.bases.entity, kElementKindEntity);
  if (File(
          space.get(), id, [&](CtbEntity* e, int32_t i) { return s.database.InsertEntity(e, i, false); },
          [&](CtbEntity* e) { return s.database.AddEntity(e, false); })) {
    space.release();
  }
}

// Reports success even when the device's id is taken, so a device cannot stop the load; the bool
// lets ReadPass treat it like the other loaders that can.
bool LoadCameraDevice(LoadState& s, const CtbmlCameraInfo& element) {
  auto device = std::make_unique<CtbCameraDevice>();
  const std::string& name = element.GetName();
  device->SetName(name.empty() ? CtbString("Camera Device") : TextFromMarkup(name));
  device->SetFilmback(CameraState(element.GetFilmBackStatus()), element.GetFilmBackWidth(),
                      element.GetFilmBackHeight());
  device->SetFov(CameraState(element.GetFovStatus()), element.GetFovX());
  device->SetDistortion(CameraState(element.GetDistortionStatus()), element.GetRd());
  // The vertical position is a fraction of the image height. Old files measure it from the other
  // edge, so there 0.4 is stored as 0.6; no height is needed to mirror it.
  const double ppy = element.GetPrincipalPointY();
  device->SetPrincipalPoint(CameraState(element.GetPrincipalPointStatus()), element.GetPrincipalPointX(),
                            s.oldFile ? 1 - ppy : ppy);
  device->SetImageSize(element.GetSw(), element.GetSh());
  const int32_t id = IdFromSerial(element.GetId(), s.bases.device, kElementKindCameraDevice);
  // Kept because release() gives up the pointer, while the selection below still needs the id the
  // device got on filing, which in the second pass is not known beforehand.
  CtbCameraDevice* raw = device.get();
  if (!File(
          raw, id, [&](CtbCameraDevice* d, int32_t i) { return s.database.InsertCameraDevice(d, i, false); },
          [&](CtbCameraDevice* d) { return s.database.AddCameraDevice(d, false); })) {
    return true;  // the id is taken: the element stays outside
  }
  device.release();
  s.database.Select(raw->id);
  return true;
}

// Fills the parameters of a camera frame of a mosaic. Its field of view is measured on the image
// width of the first camera device. A project may have no camera device yet (a mosaic saved before
// any photograph was added): such a frame is a camera not yet measured, whose focal stays the
// default while the rest of the frame is read as it stands, so that what the writer wrote is read.
void ReferenceParameters(LoadState& s, const CtbmlCameraFrame& frame, CtbCameraParameters& p) {
  // The lookup with kNoElementId asks for the first device instead of a given one.
  if (const CtbCameraDevice* device = s.database.GetCameraDevice(kNoElementId))
    p.focal = FocalFromFieldOfView(frame.GetFovX(), device->GetImageWidth());
  p.distortion = frame.GetRd();
  p.aspect = frame.GetPr();
  // A missing translation leaves the centre as it was, whereas a missing rotation is not neutral:
  // ReadRotation turns it into the rotation for three zero angles.
  if (const CtbmlTranslation* t = frame.GetTranslation()) p.centre = VectorOf(t);
  ReadRotation(frame.GetRotation(), p.rotation);
}

// The stitch's reference camera and common lens from the mosaic's first camera frame and the first
// camera device; without a device the common lens keeps its defaults.
void FillReferenceCamera(LoadState& s, const CtbmlMosaic& mosaic, CtbStitch& stitch) {
  // A mosaic without camera frames leaves both the reference camera and the common lens at the
  // stitch's own defaults.
  if (mosaic.GetCameraFrameCount() == 0) return;
  const CtbmlCameraFrame& frame = *mosaic.GetCameraFrame(0);
  // Frame 0 alone describes the reference camera; LoadStitch puts the frames after it into
  // furtherCameras.
  ReferenceParameters(s, frame, stitch.panoramaCamera);
  stitch.calibrationValue = frame.GetHd();
  const CtbCameraDevice* device = s.database.GetCameraDevice(kNoElementId);
  if (device == nullptr) return;
  stitch.focal = FocalFromFieldOfView(device->GetFov(), device->GetImageWidth());
  stitch.focalState = device->GetFovState() == CtbCameraDevice::kStatusV   ? CtbStitch::kFocalFree
                      : device->GetFovState() == CtbCameraDevice::kStatusI ? CtbStitch::kFocalFlat
                                                                            : CtbStitch::kFocalFixed;
  stitch.distortion = device->GetDistortion();
  stitch.distortionState = device->GetDistortionState() == CtbCameraDevice::kStatusV ? CtbStitch::kDistortionFree
                                                                                      : CtbStitch::kDistortionFixed;
}

// The stitch that collects the shots while they are read: the selected one, or a temporary one.
CtbStitch* CollectingStitch(LoadState& s, const CtbmlMosaic& mosaic) {
  // Called once for each filed shot when there is a mosaic. The first call may make the temporary
  // stitch; the later ones find it through the selection, so without the Select below another
  // stitch would be made for the next shot.
  CtbDequeIterator<int> selection = s.database.GetSelection(kElementKindStitch);
  if (!selection.IsDone()) return s.database.GetStitch(selection.Current());
  auto stitch = std::make_unique<CtbStitch>();
  stitch->SetName("dummy_stitch_for_load");
  FillReferenceCamera(s, mosaic, *stitch);
  const int id = s.database.AddStitch(stitch.get(), false);
  // The refused stitch is freed by its unique_ptr, and the null makes LoadShot fail the load.
  if (id == kNoElementId) return nullptr;
  s.database.Select(id);
  // Remembered so that LoadProjectFile can remove and delete this stitch before the real mosaic is
  // built, and can leave a stitch that was already selected alone.
  s.temporaryStitchId = id;
  return stitch.release();
}

// Files the markers of the image frames under their group, face, shot and number, and gathers
// along the way the lowest and highest number of two kinds of marker, which become the shot's two
// pairs. The image plane kind must already be set on the shot, since it decides which faces are
// kept.
void LoadImageFrames(LoadState& s, CtbShot& shot, const CtbmlShot& shotElement, const CtbmlImagePlane& plane) {
  CtbMarkerDatabase& markers = s.database.GetMarkerDatabase();
  // Starts at 0, so a shot whose frames are all at level 0 keeps its own level count.
  int highestRl = 0;
  bool firstSeen = false, secondSeen = false;
  int firstMin = 0, firstMax = 0, secondMin = 0, secondMax = 0;
  for (int f = 0; f < plane.GetImageFrameCount(); ++f) {
    const CtbmlImageFrame& frame = *plane.GetImageFrame(static_cast<unsigned>(f));
    static const char* const kFaces[] = {"f", "l", "b", "r", "u", "d"};
    // A frame without a known face keyword uses its time as the face: "b" gives 2, and an unnamed
    // face at time 3 gives 3.
    const int face = IndexOfKeyword(CtbmlImageFrame::FaceToString(frame.GetFace()), kFaces, frame.GetTime());
    if (frame.GetRl() > highestRl) {
      // The file's frame count is the shot's number of pyramid levels.
      highestRl = frame.GetRl();
      // Levels count from 0, so frames at levels 0, 1 and 2 end with a count of 3. The test keeps
      // the addition from overflowing when the file holds INT_MAX.
      shot.SetLevelCount(highestRl < INT_MAX ? highestRl + 1 : INT_MAX);
    }
    const int group = frame.GetRl() > 0 ? CtbMarkerDatabase::kSetReduced : CtbMarkerDatabase::kSetFull;
    // The save writes the reduced markers of the first face, and the full ones of each cube face or
    // of the one face of any other shot: markers filed elsewhere would vanish from the next save,
    // so they are not read.
    const bool cube = shot.GetImagePlaneKind() == CtbShot::kCubeFaces;
    // A full marker on face 3 is read for a cube and dropped for any other plane; a reduced one on
    // face 3 is dropped for both. The bound of 6 also shuts out a face taken from a frame's time.
    const bool written = face == 0 || (group == CtbMarkerDatabase::kSetFull && cube && face > 0 && face < 6);
    if (!written) continue;
    for (int m = 0; m < frame.GetMarkerCount(); ++m) {
      const CtbmlMarker& element = *frame.GetMarker(static_cast<unsigned>(m));
      // The marker goes by the number of its locator, shifted in the same way as in LoadLocator.
      const int number = IdFromSerial(element.GetId(), s.bases.locator, kElementKindLocator);
      // Old files count rows from the bottom: in a shot 1000 high, a marker at 200 is stored at
      // 800.
      const double y = s.oldFile ? shotElement.GetHeight() - element.GetY() : element.GetY();
      s.database.InsertMarker(CtbMarker(element.GetX(), y, element.GetCs(), element.GetRe()), group, face, shot.id,
                              number);
      const std::string& kind = CtbmlMarker::KindToString(element.GetKind());
      if (kind == "f") {
        // The seen flag makes the first number start the range, so that the initial 0 does not
        // pass for a minimum. Numbers 5, 9 and 7 give the range 5 to 9. Kind "f" feeds the second
        // pair, "m" feeds neither, and what remains feeds the first.
        secondMin = secondSeen ? std::min(secondMin, number) : number;
        secondMax = secondSeen ? std::max(secondMax, number) : number;
        secondSeen = true;
      } else if (kind != "m") {
        firstMin = firstSeen ? std::min(firstMin, number) : number;
        firstMax = firstSeen ? std::max(firstMax, number) : number;
        firstSeen = true;
      }
    }
  }
  // A pair is set when at least one marker of its kind was filed; otherwise the shot's entry is
  // not touched.
  if (firstSeen) markers.SetPair(shot.id, firstMin, firstMax);
  if (secondSeen) markers.SetPair2(shot.id, secondMin, secondMax);
}

void LoadEqualization(CtbShot& shot, const CtbmlEqualizationFunction& function) {
  shot.SetEqualizationFactor(static_cast<float>(function.GetB()));
  // The shot receives the map while it is still empty and the loop fills it through the same
  // pointer. A function without pairs thus still leaves the shot with an empty map.
  auto* tables = new CtbIndexTableMap();
  shot.SetPairEqualizations(tables);
  for (int i = 0; i < function.GetPairEqualizationFuncCount(); ++i) {
    const CtbmlPairEqualizationFunc& pair = *function.GetPairEqualizationFunc(static_cast<unsigned>(i));
    // A pair without its lookup table gets an empty table.
    const CtbmlLookupTable* lut = pair.GetLookupTableCount() > 0 ? pair.GetLookupTable(0) : nullptr;
    const int count = lut != nullptr ? lut->GetValueCount() : 0;
    // Sized by the number of values in the lookup table, which keeps the index of the copy loop
    // inside the entries.
    auto table = std::make_unique<CtbIndexTable>(static_cast<uint32_t>(count), false);
    for (int v = 0; v < count; ++v) table->entries[static_cast<size_t>(v)] = lut->GetValue(static_cast<unsigned>(v));
    // Taken from the file as it stands; it is not derived from the number of entries.
    table->length = pair.GetMl();
    table->referencePoint = {pair.GetX(), pair.GetY()};
    table->direction = {pair.GetDx(), pair.GetDy()};
    table->referenceWidth = pair.GetWidth();
    table->referenceHeight = pair.GetHeight();
    tables->Set(pair.GetId(), std::move(table));
  }
}

// Stores one camera frame under its time as the key, so a cube's faces can each have their own
// camera. Fields of view and principal points are relative in the file and become pixels through
// the size the shot element gives, not through the camera device as in ReferenceParameters.
void LoadShotCameraFrame(LoadState& s, CtbShot& shot, const CtbmlShot& shotElement, const CtbmlCameraFrame& frame) {
  CtbCamera& camera = shot.GetCamera();
  const int key = frame.GetTime();
  const double width = shotElement.GetWidth();
  const double height = shotElement.GetHeight();
  camera.SetFocal(FocalFromFieldOfView(frame.GetFovX(), width), key);
  camera.SetDistortion(frame.GetRd(), key);
  camera.SetFlag(frame.GetCf(), key);
  camera.SetAspect(frame.GetPr(), key);
  const double ppy = frame.GetPrincipalPointY();
  // Fractions become pixels here: 0.5 of a width of 3000 gives 1500. In an old file a vertical 0.4
  // is first mirrored to 0.6, which at a height of 2000 gives 1200; mirroring after the
  // multiplication would need the height instead of 1.
  camera.SetPrincipalPoint(frame.GetPrincipalPointX() * width, (s.oldFile ? 1 - ppy : ppy) * height, key);
  if (const CtbmlTranslation* t = frame.GetTranslation()) camera.SetCentre(VectorOf(t), key);
  CtbMatrix33 rotation;
  ReadRotation(frame.GetRotation(), rotation);
  camera.SetRotation(rotation, key);
}

// Turns the contour masks of the image frames into polygons held by the shot's mask, each tied to
// the index of its frame.
void LoadContourMasks(LoadState& s, CtbShot& shot, const CtbmlImagePlane& plane) {
  bool any = false;
  // Looks ahead for a single contour, so that a shot without contours is not given a mask it did
  // not have.
  for (int f = 0; f < plane.GetImageFrameCount() && !any; ++f)
    any = plane.GetImageFrame(static_cast<unsigned>(f))->GetContourMaskCount() > 0;
  if (!any) return;
  // The contours need a contour mask to hold them; a shot without one gets one.
  if (shot.GetMask() == nullptr) shot.CreateMask();
  // A mask of another type cannot hold contours; they are left out and the shot stays loaded.
  auto* mask = dynamic_cast<CtbMaskContour*>(shot.GetMask());
  if (mask == nullptr) return;
  for (int f = 0; f < plane.GetImageFrameCount(); ++f) {
    const CtbmlImageFrame& frame = *plane.GetImageFrame(static_cast<unsigned>(f));
    for (int c = 0; c < frame.GetContourMaskCount(); ++c) {
      const CtbmlContourMask& element = *frame.GetContourMask(static_cast<unsigned>(c));
      auto polygon = std::make_unique<CtbPolygon2D>();
      polygon->SetName(TextFromMarkup(element.GetName()));
      for (int v = 0; v < element.GetVertexCount(); ++v) {
        const CtbmlVertex* vertex = element.GetVertex(static_cast<unsigned>(v));
        polygon->AppendNode({vertex->GetX(), vertex->GetY()});
      }
      // The polygon is filed first because the mask records it under the id the database gives. A
      // refused polygon is freed at the end of its turn and the loop goes on with the next.
      const int id = s.database.AddContour(polygon.get(), false);
      if (id == kNoElementId) continue;
      mask->AddContour(polygon.release(), id, f);
    }
  }
}

// Makes a shot, files it, enters it in the collecting stitch, and then reads its image plane,
// cameras and contours. Filing comes early because markers, stitch membership and contours need
// the shot's final id. A refusal after that point fails the load but leaves the shot in the
// database.
bool LoadShot(LoadState& s, const CtbmlShot& element) {
  CtbCreateShotHandler* creator = s.database.GetCreateShotHandler();
  CtbShot* raw = creator != nullptr ? creator->CreateShot() : nullptr;
  if (raw == nullptr) return Refuse(s, "shot " + std::to_string(element.GetId()) + " could not be made");
  std::unique_ptr<CtbShot> shot(raw);
  shot->SetName(element.GetName().empty() ? CtbString("Shot") : TextFromMarkup(element.GetName()));
  shot->SetImageSize(element.GetWidth(), element.GetHeight());
  static const char* const kViewUps[] = {"n", "r90cw", "r90ccw", "r180"};
  shot->SetViewUp(IndexOfKeyword(CtbmlShot::OrientationToString(element.GetOrientation()), kViewUps, 0));
  shot->SetRowColumn(element.GetRow(), element.GetColumn());
  // 0 means that the shot names no device. Any other serial gets the shift LoadCameraDevice uses,
  // so both arrive at the same id.
  if (element.GetCameraInfoId() != 0) {
    shot->GetCamera().SetCameraDeviceId(
        IdFromSerial(element.GetCameraInfoId(), s.bases.device, kElementKindCameraDevice));
  }
  shot->SetTfFlag(element.GetTf());
  shot->SetZ(element.GetZ());
  const int32_t id = IdFromSerial(element.GetId(), s.bases.shot, kElementKindShot);
  // A shot whose id is taken stays outside the database: nothing of it is read.
  if (!File(
          shot.get(), id, [&](CtbShot* sh, int32_t i) { return s.database.InsertShot(sh, i, false); },
          [&](CtbShot* sh) { return s.database.AddShot(sh, false); })) {
    return true;
  }
  // From here the database owns the shot, and the reference is used for everything that follows.
  CtbShot& filed = *shot.release();

  if (const CtbmlMosaic* mosaic = s.project.GetMosaic()) {
    CtbStitch* stitch = CollectingStitch(s, *mosaic);
    if (stitch == nullptr) return Refuse(s, "the mosaic could not be made");
    if (!s.listedShotsGathered) {
      // The set holds shifted ids, not the file's serials, so it can be compared directly with the
      // id of the filed shot.
      for (int i = 0; i < mosaic->GetShotListCount(); ++i)
        s.listedShots.insert(IdFromSerial(mosaic->GetShotList(static_cast<unsigned>(i)), s.bases.shot, kElementKindShot));
      s.listedShotsGathered = true;
    }
    // With a mosaic present, a shot outside its list is still loaded but does not become a member.
    if (s.listedShots.count(filed.id) != 0) stitch->members[filed.id] = &filed;
  }

  const CtbmlImagePlane* plane = element.GetImagePlane();
  if (plane != nullptr) {
    const std::string& kind = CtbmlImagePlane::ProjectionToString(plane->GetProjection());
    static const char* const kKinds[] = {"ccyl", "pln", "cube", "sph", "cyl"};
    const int planeKind = IndexOfKeyword(kind, kKinds, CtbShot::kPlaneToo);
    // Must come before LoadImageFrames, which asks the shot for this kind to decide which markers
    // to keep.
    filed.SetImagePlaneKind(planeKind);
    // A cube has six frames, 0 to 5, one for each face; other planes have the single frame 0.
    // CreateFrames below works from this range.
    filed.SetFrameRange(0, planeKind == CtbShot::kCubeFaces ? 5 : 0, 1);
    static const char* const kImageKinds[] = {"n", "e", "o"};
    filed.SetImageFieldMode(IndexOfKeyword(CtbmlImagePlane::ImToString(plane->GetIm()), kImageKinds, 0));
    LoadImageFrames(s, filed, element, *plane);
    if (plane->GetEqualizationFunction() != nullptr && !s.skipEqualization)
      LoadEqualization(filed, *plane->GetEqualizationFunction());
  }

  // A shot without an image plane is still one frame, the frame its camera is saved from.
  if (plane == nullptr) filed.SetFrameRange(0, 0, 1);
  // Comes after the range is set on either path and before the cameras are written, since those
  // values go to individual frames.
  filed.CreateFrames();
  if (element.GetCameraFrameCount() > 0) {
    for (int i = 0; i < element.GetCameraFrameCount(); ++i)
      LoadShotCameraFrame(s, filed, element, *element.GetCameraFrame(static_cast<unsigned>(i)));
  } else {
    // A shot saved without its camera is given the camera of a frame at its defaults: a shot
    // needs one to be saved again.
    const CtbmlCameraFrame defaults;
    LoadShotCameraFrame(s, filed, element, defaults);
  }

  // The handler is optional. When there is one, it gets the image path as the file stores it,
  // unresolved, together with both project paths, and its refusal ends the whole load.
  if (CtbShotLoadedHandler* loaded = s.database.GetShotLoadedHandler()) {
    const CtbString image = plane != nullptr ? TextFromMarkup(plane->GetImageFile()) : CtbString();
    if (!loaded->OnShotLoaded(&filed, s.loadedPath, s.savedPath, image))
      return Refuse(s, "shot " + std::to_string(element.GetId()) + " (photo \"" +
                           (plane != nullptr ? plane->GetImageFile() : std::string()) + "\") was refused");
  }
  // Runs after the handler, so the contours go into whatever mask the shot holds by then.
  if (plane != nullptr) LoadContourMasks(s, filed, *plane);
  return true;
}

// ---- Panorama and scene --------------------------------------------------------------------------

void LoadSceneCamera(LoadState& s, const CtbmlCameraFrame& element) {
  auto camera = std::make_unique<CsgCamera>();
  // The field of view resets the view, so it comes before the transform.
  camera->SetFieldOfView(element.GetFovX());
  if (const CtbmlTranslation* t = element.GetTranslation()) camera->GetTransform().SetTranslation(VectorOf(t));
  if (const CtbmlRotation* r = element.GetRotation())
    camera->GetTransform().SetRotation(VectorOf(r, kRadiansPerDegree));
  camera->SetName(element.GetName().empty() ? CtbString("Camera") : TextFromMarkup(element.GetName()));
  // Scene cameras are filed under a fresh id, which is why ReadPass leaves them to the second
  // pass. A refused camera is freed without failing the load.
  if (s.database.AddEntity(camera.get(), false) != kNoElementId) camera.release();
}

// Finds the file of a texture map: where an earlier read of the file found it, or by the search
// for moved files. Found nowhere, the texture names the file the project records, so that a save
// keeps it.
void FindTextureFile(LoadState& s, CsgFileTexture& texture, const CtbString& stored) {
  // The handler is bound to the texture, so a file it accepts becomes the texture's file name;
  // this is why the name can be read back from the texture at the end.
  CtbTextureCheckFileHandler handler(&texture);
  if (s.foundTextures != nullptr) {
    // The key is the path exactly as the project stores it, so two maps naming the same file share
    // one search.
    const auto found = s.foundTextures->find(stored.Units());
    if (found != s.foundTextures->end()) {
      // An empty entry records that an earlier search found nothing, which spares repeating it. A
      // remembered file that the handler does not accept now is treated the same way.
      if (found->second.IsEmpty() || !handler.ReplaceFile(found->second))
        texture.SetFileName(CtbPath::ResolveRelativePath(stored, s.loadedPath));
      return;
    }
  }
  const bool found = ResolveProjectPaths(handler, s.database, s.loadedPath, s.savedPath, stored);
  // An empty path stays empty; resolving it would turn it into a path beside the project.
  if (!found) texture.SetFileName(stored.IsEmpty() ? stored : CtbPath::ResolveRelativePath(stored, s.loadedPath));
  if (s.foundTextures != nullptr) (*s.foundTextures)[stored.Units()] = found ? texture.GetFileName() : CtbString();
}

bool LoadMaterial(LoadState& s, const CtbmlMaterial& element) {
  auto material = std::make_unique<CsgTexturableColorMaterial>();
  material->SetName(TextFromMarkup(element.GetName()));
  // The file holds the complement of the transparency: 0.25 there gives 0.75 here.
  material->SetTransparency(1 - element.GetA());
  // Packs the colour with blue in the lowest byte and red in the third: red 255, green 128 and
  // blue 0 give 16711680 + 32768 + 0 = 16744448.
  if (const CtbmlColor* c = element.GetColor())
    material->SetColor(c->GetBlue() + 256u * c->GetGreen() + 65536u * c->GetRed());
  std::unique_ptr<CsgFileTexture> texture;
  if (const CtbmlTextureMap* map = element.GetTextureMap()) {
    // A texture that depends on shots is made for a whole read of a project that has shots. In a
    // partial read the shots are not loaded, so the ids would lead nowhere and a plain file
    // texture is used.
    if (map->GetSlCount() > 0 && s.partMask == -1 && s.project.GetShotCount() > 0) {
      auto extracted = std::make_unique<CsgFileTextureExtracted>();
      CtbCollection<CtbShot*> shots;
      for (int i = 0; i < map->GetSlCount(); ++i) {
        CtbShot* shot =
            s.database.GetShot(IdFromSerial(map->GetSl(static_cast<unsigned>(i)), s.bases.shot, kElementKindShot));
        // The serial is tested as well as the pointer, so a 0 is refused whatever the lookup
        // returned for it. Shots come before materials in a pass, so a named shot is already filed
        // by now.
        if (shot == nullptr || map->GetSl(static_cast<unsigned>(i)) == 0)
          return Refuse(s, "material " + std::to_string(element.GetId()) + " names shot " +
                               std::to_string(map->GetSl(static_cast<unsigned>(i))) + ", which the file does not hold");
        shots.Append(shot);
      }
      extracted->SetShots(shots);
      texture = std::move(extracted);
    } else {
      texture = std::make_unique<CsgFileTexture>();
    }
    FindTextureFile(s, *texture, TextFromMarkup(map->GetImageFile()));
    // The texture is attached before it is filed itself; the local unique_ptr still owns it.
    material->SetTexture(texture.get());
  }
  const int32_t id = IdFromSerial(element.GetId(), s.bases.entity, kElementKindEntity);
  if (!File(
          material.get(), id, [&](CtbEntity* e, int32_t i) { return s.database.InsertEntity(e, i, false); },
          [&](CtbEntity* e) { return s.database.AddEntity(e, false); })) {
    return true;  // the texture goes with the material that stays outside
  }
  material.release();
  // Filing waits until both passes are done, because a texture takes a fresh entity id and could
  // otherwise take one that a later material names.
  if (texture) s.textures.push_back(std::move(texture));
  return true;
}

// Copies the components that the file gives. A missing one leaves the property's value as it is,
// except for the rotation compensation. Angles are degrees in the file and radians in the
// property, so 180 becomes about 3.1416; pivots, scales and translations are taken unscaled.
void LoadTransform(CsgTransformProperty& transform, const CtbmlTransform& element) {
  if (const auto* c = element.GetScalingPivot()) transform.SetScalePivot(VectorOf(c));
  if (const auto* c = element.GetScalingCompensation()) transform.SetScalePivotCompensation(VectorOf(c));
  if (const auto* c = element.GetScaling()) transform.SetScale(VectorOf(c));
  if (const auto* c = element.GetRotationAxis()) transform.SetRotationAxis(VectorOf(c, kRadiansPerDegree));
  if (const auto* c = element.GetRotationPivot()) transform.SetRotatePivot(VectorOf(c));
  // This one is set even when missing, to a default vector, so that no value left on the property
  // from the steps above survives.
  const auto* compensation = element.GetRotationCompensation();
  transform.SetRotatePivotCompensation(compensation != nullptr ? VectorOf(compensation) : CtbVect3<double>());
  if (const auto* c = element.GetRotation()) transform.SetRotation(VectorOf(c, kRadiansPerDegree));
  if (const auto* c = element.GetTranslation()) transform.SetTranslation(VectorOf(c));
}

// Turns the typed value children of a scene object into properties of its node. Children of other
// types, such as the mesh or the transform, match none of the casts, leave the pointer null and
// are skipped.
void LoadProperties(CtbEntity& node, const CtbmlSceneObject& element) {
  for (int i = 0; i < element.GetChildCount(); ++i) {
    const CxmlElement* child = element.GetChild(i);
    CtbProperty* property = nullptr;
    if (const auto* v = dynamic_cast<const CtbmlBooleanValue*>(child)) {
      auto* p = new CtbBoolProperty(TextFromMarkup(v->GetName()));
      p->value = v->GetValue();
      property = p;
    } else if (const auto* v = dynamic_cast<const CtbmlIntegerValue*>(child)) {
      auto* p = new CtbIntProperty(TextFromMarkup(v->GetName()));
      p->value = v->GetValue();
      property = p;
    } else if (const auto* v = dynamic_cast<const CtbmlRealValue*>(child)) {
      auto* p = new CtbDoubleProperty(TextFromMarkup(v->GetName()));
      p->value = v->GetValue();
      property = p;
    } else if (const auto* v = dynamic_cast<const CtbmlStringValue*>(child)) {
      auto* p = new CtbStringProperty(TextFromMarkup(v->GetName()));
      p->value = TextFromMarkup(v->GetValue());
      property = p;
    }
    if (property != nullptr) node.AddOwned(property, 1);
  }
}

// Builds one node, files it and then calls itself for the children with that node as their parent,
// so a parent is in the database before its children. The recursion goes as deep as the file's
// nesting, and a failure at any depth stops the whole tree.
bool LoadSceneObject(LoadState& s, const CtbmlSceneObject& element, CsgTransformed* parent) {
  std::unique_ptr<CtbEntity> entity;
  if (element.GetMesh() != nullptr) {
    // The cast is there because CreateMesh takes a non-const element; CreateMeshNode reads it
    // through a const pointer. The entity base lets the mesh's material serials be shifted like
    // the ids in LoadMaterial.
    entity.reset(s.database.CreateMesh(const_cast<CtbmlMesh*>(element.GetMesh()), s.bases.entity));
  } else {
    entity = std::make_unique<CsgGroup>();
  }
  // Covers two cases at once: a factory that returned null, and an entity that is not a
  // transformed node.
  auto* node = dynamic_cast<CsgTransformed*>(entity.get());
  if (node == nullptr) return Refuse(s, "the mesh of scene object \"" + element.GetName() + "\" cannot be read");
  node->SetName(TextFromMarkup(element.GetName()));
  node->SetParent(parent);
  if (s.database.AddEntity(node, false) == kNoElementId) {
    // The link to the parent is undone before the unique_ptr frees the refused node.
    node->SetParent(nullptr);
    return Refuse(s, "scene object \"" + element.GetName() + "\" could not be filed");
  }
  entity.release();
  LoadProperties(*node, element);
  if (const CtbmlTransform* transform = element.GetTransform()) LoadTransform(node->GetTransform(), *transform);
  for (int i = 0; i < element.GetSceneObjectCount(); ++i) {
    if (!LoadSceneObject(s, *element.GetSceneObject(static_cast<unsigned>(i)), node)) return false;
  }
  return true;
}

// A ruler needs its two ends. Both are set in one step after the transform: setting them one at a
// time would move the node between the two and the second end would not come back where it was.
// A ruler is saved centred on its node (its ends opposite), where setting the ends would only
// recentre it to the same place up to rounding: such ends are put back exactly as saved.
bool LoadRuler(LoadState& s, const CtbmlRuler& element) {
  if (element.GetVertexCount() < 2) return Refuse(s, "a ruler has fewer than its two ends");
  auto ruler = std::make_unique<CsgRuler>();
  ruler->SetName(TextFromMarkup(element.GetName()));
  if (const CtbmlTransform* transform = element.GetTransform()) LoadTransform(ruler->GetTransform(), *transform);
  const CtbmlVertex& start = *element.GetVertex(0);
  const CtbmlVertex& end = *element.GetVertex(1);
  // The comparison is exact on purpose. Ends at (-2, 0, 0) and (2, 0, 0) are opposite and are
  // copied as they stand; ends at (0, 0, 0) and (4, 0, 0) go through SetPoints.
  const bool centred = start.GetX() == -end.GetX() && start.GetY() == -end.GetY() && start.GetZ() == -end.GetZ();
  if (centred && ruler->GetStartVertex() != nullptr && ruler->GetEndVertex() != nullptr) {
    CtbVertex& a = *ruler->GetStartVertex();
    CtbVertex& b = *ruler->GetEndVertex();
    a.x = start.GetX();
    a.y = start.GetY();
    a.z = start.GetZ();
    b.x = end.GetX();
    b.y = end.GetY();
    b.z = end.GetZ();
    // Writing the vertices directly goes past the ruler's own setter, so the change has to be
    // announced here.
    ruler->MarkChanged();
  } else {
    ruler->SetPoints(start.GetX(), start.GetY(), start.GetZ(), end.GetX(), end.GetY(), end.GetZ());
  }
  if (s.database.AddEntity(ruler.get(), false) != kNoElementId) ruler.release();
  // A ruler the database refuses is freed and the load still counts as successful, unlike one with
  // too few ends.
  return true;
}

// Fills the render settings of the database, not of a stitch. Each keyword is stored as its
// position in its table, so the null entries keep the later positions in place: "cube" is 6 among
// the formats.
void LoadRenderParams(LoadState& s, const CtbmlPanorama& element) {
  CtbQuiltorRenderParams& params = s.database.GetRenderParams();
  static const char* const kFormats[] = {nullptr, "qt4", "qt5", "sw3d", "vrml", nullptr,
                                         "cube",  "sph", "cyl", "ccyl"};
  // An unknown format becomes 5, a position without a keyword; an unknown image type becomes 2,
  // the same as "jpg".
  params.outputFormat = IndexOfKeyword(CtbmlPanorama::PanoramaFormatToString(element.GetPanoramaFormat()), kFormats, 5);
  static const char* const kImages[] = {nullptr, "iff", "jpg", "pic", "png", "ppm", "sgi", "tga", "tif"};
  params.imageFileType = IndexOfKeyword(CtbmlPanorama::ImageFormatToString(element.GetImageFormat()), kImages, 2);
  // A relative output is relative to where the project says it was saved; a project that does not
  // say is taken where it is read, as its photographs are.
  const CtbString& base = s.savedPath.IsEmpty() ? s.loadedPath : s.savedPath;
  // Resolved as one path and then split, so that a folder inside the stored path ends up in the
  // output folder and its last part in the base name.
  const CtbString output = CtbPath::ResolveRelativePath(TextFromMarkup(element.GetPath()), base);
  params.outputFolder = CtbPath::GetDirectory(output);
  params.outputBaseName = CtbPath::GetFileName(output);
  params.appendExtension = element.GetFx() ? 1 : 0;
  params.cubeFaceNaming = CtbmlPanorama::CxToString(element.GetCx()) == "num" ? CtbQuiltorRenderParams::kFaceDigits
                                                                               : CtbQuiltorRenderParams::kFaceLetters;
  params.referenceWidth = static_cast<int32_t>(element.GetVw());
  params.referenceHeight = static_cast<int32_t>(element.GetVh());
  params.width = static_cast<int>(element.GetWidth());
  params.height = static_cast<int>(element.GetHeight());
  params.cameraFile = element.GetCam() ? 1 : 0;
  static const char* const kSharpen[] = {"none", "normal", "more", "most"};
  params.sharpenLevel = IndexOfKeyword(CtbmlPanorama::SfToString(element.GetSf()), kSharpen, 0);
  // The render method the settings offer ("Method 2" is "blnd") is the deformation-off flag.
  params.deformationOff = CtbmlPanorama::RenderModeToString(element.GetRenderMode()) == "blnd" ? 1 : 0;
}

void LoadHotSpot(LoadState& s, const CtbmlHotSpot& element) {
  auto hotSpot = std::make_unique<CtbHotSpot>();
  hotSpot->SetDescription(TextFromMarkup(element.GetD()));
  if (const CtbmlURLAddress* address = element.GetURLAddress()) {
    static const char* const kTypes[] = {nullptr, "http", "ftp", "mail", "other"};
    hotSpot->addressType = IndexOfKeyword(CtbmlURLAddress::TypeToString(address->GetType()), kTypes, 0);
    hotSpot->SetUrl(TextFromMarkup(address->GetAddress()));
  }
  if (const CtbmlContourMask* outline = element.GetContourMask()) {
    for (int v = 0; v < outline->GetVertexCount(); ++v) {
      const CtbmlVertex* vertex = outline->GetVertex(static_cast<unsigned>(v));
      // Hot spot outlines keep three coordinates per node, where the contours of a shot's mask
      // keep two.
      hotSpot->AppendNode({vertex->GetX(), vertex->GetY(), vertex->GetZ()});
    }
  }
  hotSpot->SetViewLink(element.GetQt());
  hotSpot->SetTarget(TextFromMarkup(element.GetTargetName()));
  static const char* const kTargets[] = {nullptr, "same", "new", "name", "plug", "play"};
  // An unknown target is read as 1, the same as "same".
  hotSpot->SetTargetKind(IndexOfKeyword(CtbmlHotSpot::TargetToString(element.GetTarget()), kTargets, 1));
  // The view's values are read when the link is to a view; otherwise the hot spot keeps its
  // defaults for them.
  if (element.GetQt()) {
    hotSpot->SetViewFlag(element.GetC());
    // Converting a double that does not fit into an int is undefined, so values at or beyond the
    // limits become 0, and so does NaN, the one value unequal to itself. Others lose their
    // fraction towards zero: 12.9 gives 12 and -12.9 gives -12.
    const auto truncated = [](double v) {
      return v >= 2147483647.0 || v <= -2147483648.0 || v != v ? 0 : static_cast<int>(v);
    };
    hotSpot->SetViewFov(truncated(element.GetFov()));
    hotSpot->SetViewTilt(truncated(element.GetTilt()));
    hotSpot->SetViewPan(truncated(element.GetPan()));
  }
  if (s.database.AddContour(hotSpot.get(), false) != kNoElementId) hotSpot.release();
}

// Builds the project's real stitch once the passes are over, so the shots and camera devices it
// refers to are already filed. Unlike most optional data, a listed shot that cannot be found fails
// the load.
bool LoadStitch(LoadState& s, const CtbmlMosaic& element) {
  auto stitch = std::make_unique<CtbStitch>();
  stitch->SetName(TextFromMarkup(element.GetName()));
  for (int i = 0; i < element.GetShotListCount(); ++i) {
    const int id = IdFromSerial(element.GetShotList(static_cast<unsigned>(i)), s.bases.shot, kElementKindShot);
    // An id of 0 is not looked up but counts as missing and is refused. A shot listed twice does
    // no harm, as the members are keyed by id.
    CtbShot* shot = id != 0 ? s.database.GetShot(id) : nullptr;
    if (shot == nullptr)
      return Refuse(s, "the mosaic lists shot " + std::to_string(element.GetShotList(static_cast<unsigned>(i))) +
                           ", which the file does not hold");
    stitch->members[id] = shot;
  }
  for (int i = 0; i < element.GetStitchingCount(); ++i) {
    const CtbmlStitching& link = *element.GetStitching(static_cast<unsigned>(i));
    const int a = IdFromSerial(static_cast<int32_t>(link.GetShot1Id()), s.bases.shot, kElementKindShot);
    const int b = IdFromSerial(static_cast<int32_t>(link.GetShot2Id()), s.bases.shot, kElementKindShot);
    // Links are stored in both directions: ids 3 and 5 set [3][5] and [5][3]. A link with one end
    // missing, or with the same shot at both ends, marks that shot as linked to itself: 3 and 0
    // set [3][3]. With both ends 0 nothing is set.
    if (a != 0 && b != 0 && a != b) {
      stitch->links[a][b] = true;
      stitch->links[b][a] = true;
    } else if (a != 0) {
      stitch->links[a][a] = true;
    } else if (b != 0) {
      stitch->links[b][b] = true;
    }
  }
  FillReferenceCamera(s, element, *stitch);
  // Starts at 1 because FillReferenceCamera used frame 0; the keys start at 0 again, so frame 3 is
  // stored under 2.
  for (int i = 1; i < element.GetCameraFrameCount(); ++i) {
    CtbCameraParameters p;
    ReferenceParameters(s, *element.GetCameraFrame(static_cast<unsigned>(i)), p);
    stitch->furtherCameras[i - 1] = p;
  }
  if (const CtbmlPanorama* panorama = element.GetPanorama()) LoadRenderParams(s, *panorama);
  {
    // The writer leaves out a horizon at its defaults (the flag set, angles all zero): a missing
    // one is that horizon.
    const CtbmlHorizon defaults;
    const CtbmlHorizon& horizon = element.GetHorizon() != nullptr ? *element.GetHorizon() : defaults;
    CtbMatrix33 m;
    ReadRotation(horizon.GetRotation(), m);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) stitch->horizonRotation[i][j] = m(i, j);
    stitch->horizonFlag = horizon.GetEf() ? 1 : 0;
  }
  for (int i = 0; i < element.GetHotSpotCount(); ++i) LoadHotSpot(s, *element.GetHotSpot(static_cast<unsigned>(i)));
  if (const CtbmlRenderArea* area = element.GetRenderArea()) {
    // Must follow FillReferenceCamera, since it copies the reference camera that was filled there.
    stitch->secondCamera = stitch->panoramaCamera;
    static const char* const kAreas[] = {nullptr, "pln", "cyl", "sph"};
    stitch->extraValue = IndexOfKeyword(CtbmlRenderArea::ProjectionToString(area->GetProjection()), kAreas, 1);
    stitch->renderAreaWidth = area->GetWidth();
    stitch->renderAreaHeight = area->GetHeight();
    // An area without its rectangle keeps the empty one.
    if (const CtbmlRectangle* r = area->GetRectangle()) {
      stitch->renderAreaRect[0] = static_cast<float>(r->GetLeft());
      stitch->renderAreaRect[1] = static_cast<float>(r->GetTop());
      stitch->renderAreaRect[2] = static_cast<float>(r->GetRight());
      stitch->renderAreaRect[3] = static_cast<float>(r->GetBottom());
    }
  }
  // The first value wins when both differ from 1.0: 0.8 and 1.2 store 1 with a ratio of 0.8, and
  // the second value is not looked at. With both at 1.0 the stitch keeps its defaults.
  if (element.GetGcl() != 1.0) {
    stitch->lastValue = 1;
    stitch->capRatio = static_cast<float>(element.GetGcl());
  } else if (element.GetGcu() != 1.0) {
    stitch->lastValue = 2;
    stitch->capRatio = static_cast<float>(element.GetGcu());
  }
  // Needs the complete members and links, so it stays after the loops that fill them.
  stitch->ComputeGroups();
  const int id = s.database.AddStitch(stitch.get(), false);
  if (id == kNoElementId) return Refuse(s, "the mosaic could not be filed");
  stitch.release();
  s.database.Select(id);
  return true;
}

// Materials whose name holds "default material" leave every face and the project.
void RemoveDefaultMaterials(CtbDatabase& database) {
  // The ids are gathered first because removing an entity while walking the entities would change
  // the list under the iterator. The walk covers the whole database, so matching materials that
  // were there before the load are removed too.
  std::vector<int> ids;
  for (auto entities = database.GetEntityIterator(); !entities.IsDone(); entities.Next()) {
    const auto* material = dynamic_cast<const CsgTexturableColorMaterial*>(entities.Current());
    if (material == nullptr) continue;
    // A copy is lowered, which makes the match ignore case without renaming the material.
    CtbString name = material->GetName();
    name.MakeLower();
    if (name.Find(CtbString("default material")) >= 0) ids.push_back(material->id);
  }
  for (int id : ids) {
    // Faces refer to their materials by serial, while the database removes by id, so both are
    // needed.
    const int serial = SerialOf(id);
    for (auto entities = database.GetEntityIterator(); !entities.IsDone(); entities.Next()) {
      auto* mesh = dynamic_cast<CsgMesh*>(entities.Current());
      if (mesh == nullptr) continue;
      CtbCollection<CtbFace*> faces;
      mesh->CollectFacesWithMaterial(serial, faces);
      for (int f = 0; f < faces.Count(); ++f)
        if (CtbFace* face = faces.GetAt(f)) face->RemoveMaterial(serial);
    }
    // Done after the faces have let go of the serial, so none still names a material that is gone.
    // The database hands the entity back and it is deleted here.
    delete database.RemoveEntity(id, false);
  }
}

// One pass: the elements whose "i" is not 0 (first) or is 0 (second).
bool ReadPass(LoadState& s, bool explicitIds) {
  // Both passes share the loops below: with explicitIds true a serial of 7 is wanted and 0 is not,
  // and with false it is the other way round.
  const auto wanted = [explicitIds](int id) { return (id != 0) == explicitIds; };
  CtbmlProject& p = s.project;
  if (s.partMask == -1) {
    for (int i = 0; i < p.GetLocatorCount(); ++i)
      if (wanted(p.GetLocator(static_cast<unsigned>(i))->GetId())) LoadLocator(s, *p.GetLocator(static_cast<unsigned>(i)));
    for (int i = 0; i < p.GetReferenceSystemCount(); ++i) {
      const CtbmlReferenceSystem& system = *p.GetReferenceSystem(static_cast<unsigned>(i));
      if (!wanted(system.GetId())) continue;
      // The first reference system serves twice, as the world space and as a manipulator.
      if (i == 0) LoadWorldSpace(s, system);
      LoadManipulator(s, system);
    }
    for (int i = 0; i < p.GetCameraInfoCount(); ++i) {
      const CtbmlCameraInfo& info = *p.GetCameraInfo(static_cast<unsigned>(i));
      if (wanted(info.GetId()) && !LoadCameraDevice(s, info)) return false;
    }
    // Without a handler that can make shots, the photographs and the scene cameras are passed over
    // instead of failing the load.
    if (s.database.GetCreateShotHandler() != nullptr) {
      // Scene cameras are not filtered by an id, so without this test both passes would read them
      // and they would appear twice.
      if (!explicitIds) {
        for (int i = 0; i < p.GetCameraFrameCount(); ++i) LoadSceneCamera(s, *p.GetCameraFrame(static_cast<unsigned>(i)));
      }
      for (int i = 0; i < p.GetShotCount(); ++i) {
        const CtbmlShot& shot = *p.GetShot(static_cast<unsigned>(i));
        if (wanted(shot.GetId()) && !LoadShot(s, shot)) return false;
      }
    }
  }
  // A partial read without bit 0 wants no materials and ends here.
  if (s.partMask != -1 && (s.partMask & 1) == 0) return true;
  if (s.database.HasMeshFactory()) {
    for (int i = 0; i < p.GetMaterialCount(); ++i) {
      const CtbmlMaterial& material = *p.GetMaterial(static_cast<unsigned>(i));
      if (wanted(material.GetId()) && !LoadMaterial(s, material)) return false;
    }
  }
  return true;
}

}  // namespace

// Meaningful during a load once the versions are compared, and afterwards until the next load
// changes it.
bool CtbProjectReader::IsOldFile() { return g_oldFile; }

// Serves as the database's mesh factory. The caller owns the result; null means that the element
// is not a mesh or could not be built, which LoadSceneObject reports as a refusal.
CtbEntity* CtbProjectReader::CreateMeshNode(CxmlElement* element, int materialBase) {
  const auto* markup = dynamic_cast<const CtbmlMesh*>(element);
  if (markup == nullptr) return nullptr;
  auto mesh = std::make_unique<CsgMesh>();
  if (!mesh->BuildFromMarkup(markup, materialBase)) return nullptr;
  return mesh.release();
}

// A database without a mesh factory gets no materials, scene objects or rulers from a load, so
// this belongs before the first one that should have them.
void CtbProjectReader::InstallMeshFactory() { CtbDatabase::SetDefaultMeshFactory(&CreateMeshNode); }

// Returns true when the load went through; otherwise it returns false and puts the reason into
// why, if that is given. What was filed before a failure is not taken back, so the caller has to
// expect a partly filled database.
bool CtbProjectReader::LoadProjectFile(CtbDatabase& database, const CtbString& path, int partMask,
                                       CsgTransformed* parent, std::map<std::u16string, CtbString>* foundTextures,
                                       CtbString* why) {
  // Emptied at the start, so that a text from an earlier call is not taken for this one's after a
  // success.
  if (why != nullptr) why->Empty();
  const auto fail = [why](const std::string& reason) {
    if (why != nullptr) *why = TextFromMarkup(reason);
    return false;
  };
  try {
    CtbmlReportingParser parser;
    CtbmlDocument document;
    // Reset before anything is read, so a value from an earlier load does not carry over.
    database.SetFilesRelocated(false);
    if (!parser.Parse(path.ToStdString(), document))
      return fail(parser.Reason().empty() ? "the file could not be read" : parser.Reason());
    CtbmlProject* project = document.GetProject();
    if (project == nullptr) return fail("the file holds no project");

    LoadState s{database, document, *project, Bases{}, partMask, parent, CtbString(), CtbString(), false, false, {},
                kNoElementId, {}, false, foundTextures, {}};
    // The counters are read before the first element is filed and then stay fixed for the whole
    // load. Read later, they could differ between an element and the references to it, and the
    // links inside the file would break.
    s.bases.shot = database.GetCounter(kElementKindShot);
    s.bases.device = database.GetCounter(kElementKindCameraDevice);
    s.bases.entity = database.GetCounter(kElementKindEntity);
    s.bases.locator = database.GetCounter(kElementKindLocator);
    s.bases.manip = database.GetCounter(kElementKindMonoCalibrationManip);
    // Files are looked for beside the project wherever the current folder is later.
    const CtbString absolute = CtbPath::MakeAbsolute(path);
    s.loadedPath = CtbPath::ToPortableDirectory(CtbPath::GetDirectory(absolute), false) + CtbPath::GetFileName(absolute);
    s.savedPath = TextFromMarkup(project->GetPath());

    // Versions: "1.1" is "1.1.1"; files of the family's own application before "1.2.0" hold
    // equalisation data that is no longer understood; files before "1.1.1" count rows from the
    // bottom.
    if (project->GetVersion() == "1.1") project->SetVersion(kVersion111);
    CtbString application = database.GetApplicationName();
    // The name is cut at its first blank, so a longer title still matches by its first word; a
    // name without a blank stays whole.
    const int blank = application.Find(CtbString(" "));
    if (blank >= 0) application = application.Left(blank);
    if (application == CtbString("Quiltor") && VersionBelow(project->GetVersion(), kVersion120)) {
      if (CtbDisplayMessageHandler* messages = database.GetDisplayMessageHandler()) messages->DisplayMessage(2);
      s.skipEqualization = true;
    }
    // Has to be settled before ReadPass, because the loaders of devices, markers and cameras
    // consult it.
    g_oldFile = VersionBelow(project->GetVersion(), kVersion111);
    s.oldFile = g_oldFile;

    if (!ReadPass(s, true) || !ReadPass(s, false)) return fail(s.why);
    for (auto& texture : s.textures) {
      if (database.AddEntity(texture.get(), false) != kNoElementId) texture.release();
    }
    s.textures.clear();

    const CtbmlMosaic* mosaic = project->GetMosaic();
    if (mosaic != nullptr) {
      // Only the stitch this load made goes: a stitch of the open project (into which a file is
      // read, or whose materials are taken) is the user's.
      if (s.temporaryStitchId != kNoElementId) delete database.RemoveStitch(s.temporaryStitchId, false);
      // A partial read leaves the mosaic out, since its shots were not loaded.
      if (partMask == -1 && !LoadStitch(s, *mosaic)) return fail(s.why);
    }
    // Comes after the materials, to which the faces of the meshes refer, and after both passes, so
    // that the fresh ids of the nodes cannot collide with ids the file names.
    if ((partMask & 1) != 0 && database.HasMeshFactory()) {
      for (int i = 0; i < project->GetSceneObjectCount(); ++i) {
        if (!LoadSceneObject(s, *project->GetSceneObject(static_cast<unsigned>(i)), parent)) return fail(s.why);
      }
      for (int i = 0; i < project->GetRulerCount(); ++i) {
        if (!LoadRuler(s, *project->GetRuler(static_cast<unsigned>(i)))) return fail(s.why);
      }
    }
    // Sorted once, after the markers of all the shots are in.
    database.GetMarkerDatabase().Sort();
    // Needs the meshes in place, because it takes the material off their faces before deleting it.
    RemoveDefaultMaterials(database);
    return true;
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes an ordinary refusal; other exceptions pass through to the
    // caller. The objects still held by a unique_ptr were freed on the way here.
    return fail("out of memory");
  }
}
