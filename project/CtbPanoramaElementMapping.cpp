/*
 * Writes the stitched panorama and the scene of a project into its markup tree: mosaic, render
 * settings, hot spots, reference systems, materials, cameras, rulers and nested scene objects.
 * Each method adds an element to the parent it is given and fills it from a database or scene
 * object, turning codes into keywords and then into element codes. SaveStitch calls
 * SaveRenderParams and SaveHotSpot itself, and it reads a width from shots and camera devices
 * already in the project element, so those must be written first. SaveSceneObject walks the scene
 * graph recursively, and SaveTransform serves both it and SaveRuler.
 */
#include "project/CtbPanoramaElementMapping.h"

#include "core/CtbPath.h"
#include "database/CtbDatabase.h"
#include "database/CtbHotSpot.h"
#include "database/CtbProperty.h"
#include "database/CtbQuiltorRenderParams.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "markup/CtbmlCameraFrame.h"
#include "markup/CtbmlCameraInfo.h"
#include "markup/CtbmlContourMask.h"
#include "markup/CtbmlColor.h"
#include "markup/CtbmlHotSpot.h"
#include "markup/CtbmlMaterial.h"
#include "markup/CtbmlMesh.h"
#include "markup/CtbmlMosaic.h"
#include "markup/CtbmlPanorama.h"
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
#include "project/CtbMarkupConversions.h"
#include "project/CtbPhotoElementMapping.h"
#include "scene/CsgCamera.h"
#include "scene/CsgGroup.h"
#include "scene/CsgLocator.h"
#include "scene/CsgMaterial.h"
#include "scene/CsgMesh.h"
#include "scene/CsgRuler.h"
#include "scene/CsgTexture.h"
#include "scene/CsgTransformProperty.h"
#include "scene/CsgWorldSpace.h"

using namespace markup_conversions;

namespace {

template <size_t N>
const char* KeywordAt(const char* const (&keywords)[N], int index) {
  // The lower bound is tested before the cast, since a negative index turns into a huge size_t.
  // Null also comes back for a slot that is null in the table itself, so callers treat a gap and
  // an index out of range alike.
  return index >= 0 && static_cast<size_t>(index) < N ? keywords[index] : nullptr;
}

const char* OutputFormatKeyword(int format) {
  static const char* const kKeywords[] = {nullptr, "qt4", "qt5", "sw3d", "vrml", nullptr,
                                          "cube",  "sph", "cyl", "ccyl"};
  // Codes 0 and 5 are gaps in the table and take the fallback, as does a code above 9: 5 gives
  // "pln", while 6 gives "cube".
  const char* keyword = KeywordAt(kKeywords, format);
  return keyword != nullptr ? keyword : "pln";
}

const char* ImageFormatKeyword(int format) {
  static const char* const kKeywords[] = {nullptr, "iff", "jpg", "pic", "png", "ppm", "sgi", "tga", "tif"};
  // Only codes 1 to 8 have a keyword; 0 and everything outside the table are written as "jpg".
  const char* keyword = KeywordAt(kKeywords, format);
  return keyword != nullptr ? keyword : "jpg";
}

const char* SharpenKeyword(int level) {
  static const char* const kKeywords[] = {"none", "normal", "more", "most"};
  // A level outside 0 to 3 falls back to "normal", not to "none", so an unknown level still asks
  // for sharpening.
  const char* keyword = KeywordAt(kKeywords, level);
  return keyword != nullptr ? keyword : "normal";
}

const char* AddressTypeKeyword(int type) {
  // There is no fallback here: code 0 or one above 4 gives null, which CodeOfKeyword turns into
  // element code 0. The two tables below work the same way.
  static const char* const kKeywords[] = {nullptr, "http", "ftp", "mail", "other"};
  return KeywordAt(kKeywords, type);
}

const char* TargetKindKeyword(int kind) {
  static const char* const kKeywords[] = {nullptr, "same", "new", "name", "plug", "play"};
  return KeywordAt(kKeywords, kind);
}

const char* RenderAreaKeyword(int kind) {
  static const char* const kKeywords[] = {nullptr, "pln", "cyl", "sph"};
  return KeywordAt(kKeywords, kind);
}

// Fills any element that has SetX, SetY and SetZ. Callers holding angles in radians pass
// kDegreesPerRadian as the scale; positions and factors go through unchanged.
template <class Component>
void SetVector(Component* component, const CtbVect3<double>& v, double scale = 1.0) {
  component->SetX(v.x * scale);
  component->SetY(v.y * scale);
  component->SetZ(v.z * scale);
}

CtbMatrix33 HorizonMatrix(const CtbStitch& stitch) {
  CtbMatrix33 m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m(i, j) = stitch.horizonRotation[i][j];
  return m;
}

// Exact equality in the focal and in all nine rotation values.
bool SameFocalAndRotation(const CtbCameraParameters& a, const CtbCameraParameters& b) {
  // No tolerance is applied, so a difference in the last bit of one value makes the cameras
  // unequal.
  if (a.focal != b.focal) return false;
  for (int i = 0; i < 9; ++i)
    if (a.rotation.m[i] != b.rotation.m[i]) return false;
  return true;
}

// Writes the links between the stitch's shots, leaving out members that are null or in group 0. A
// pair is written from the row of its lower id, so that row must hold the link. With 1 and 2
// linked in both rows and 3 linked to nothing, the result is one element for (1, 2) and one naming
// 3 alone.
void SaveLinks(const CtbStitch& stitch, CtbmlMosaic& mosaic) {
  for (const auto& [shotId, shot] : stitch.members) {
    if (shot == nullptr || shot->GetGroup() == 0) continue;
    bool linkedToAnother = false;
    const auto row = stitch.links.find(shotId);
    if (row != stitch.links.end()) {
      for (const auto& [partnerId, linked] : row->second) {
        if (!linked || partnerId == shotId) continue;
        // Set before the id comparison: a shot whose partners all have lower ids writes no pair of
        // its own, yet must not be written below as a shot without links.
        linkedToAnother = true;
        // Each pair once, from its lower id.
        if (partnerId < shotId) continue;
        CtbmlStitching* link = mosaic.AddStitching();
        link->SetShot1Id(static_cast<uint32_t>(SerialOf(shotId)));
        link->SetShot2Id(static_cast<uint32_t>(SerialOf(partnerId)));
      }
    }
    // A shot without partners still gets an element, with only its first id set, so that it is not
    // lost from the links.
    if (!linkedToAnother) mosaic.AddStitching()->SetShot1Id(static_cast<uint32_t>(SerialOf(shotId)));
  }
}

// The property's dynamic type picks the element type, and its name and value are copied over. A
// property of none of these four types adds nothing.
void SaveProperty(const CtbProperty& property, CxmlElement& parent) {
  if (const auto* p = dynamic_cast<const CtbBoolProperty*>(&property)) {
    auto* element = new CtbmlBooleanValue();
    parent.AddChild(element);
    element->SetName(MarkupText(p->name));
    element->SetValue(p->value);
  } else if (const auto* p = dynamic_cast<const CtbIntProperty*>(&property)) {
    auto* element = new CtbmlIntegerValue();
    parent.AddChild(element);
    element->SetName(MarkupText(p->name));
    element->SetValue(p->value);
  } else if (const auto* p = dynamic_cast<const CtbDoubleProperty*>(&property)) {
    auto* element = new CtbmlRealValue();
    parent.AddChild(element);
    element->SetName(MarkupText(p->name));
    element->SetValue(p->value);
  } else if (const auto* p = dynamic_cast<const CtbStringProperty*>(&property)) {
    auto* element = new CtbmlStringValue();
    parent.AddChild(element);
    element->SetName(MarkupText(p->name));
    element->SetValue(MarkupText(p->value));
  }
}

}  // namespace

// Builds the whole mosaic of one stitch. The render settings and hot spots come from the database
// rather than the stitch, so they are the same whichever stitch is passed.
CtbmlMosaic* CtbPanoramaElementMapping::SaveStitch(const CtbStitch& stitch, const CtbDatabase& database,
                                                   const CtbString& documentPath, CtbmlProject& project) {
  CtbmlMosaic* mosaic = project.CreateMosaic();
  mosaic->SetName(MarkupText(stitch.GetName()));
  // The list names every member, including the null ones and those of group 0 that SaveLinks
  // leaves out.
  for (const auto& [shotId, shot] : stitch.members) mosaic->SetShotList(SerialOf(shotId));
  SaveLinks(stitch, *mosaic);

  // The reference camera's field of view is measured on the width the reader measures it on: the
  // first camera device's, as written (the first shot's width when it has one, else the device's
  // own). Without a device, the width of the first shot written.
  int width = project.GetShotCount() > 0 ? project.GetShot(0)->GetWidth() : 0;
  if (project.GetCameraInfoCount() > 0) width = project.GetCameraInfo(0)->GetSw();
  CtbmlCameraFrame* reference = mosaic->AddCameraFrame();
  CtbPhotoElementMapping::FillCameraFrame(stitch.panoramaCamera, width, *reference);
  // Only the reference frame carries the calibration value; the frames of the further cameras
  // below are filled on the same width but without it.
  reference->SetHd(stitch.calibrationValue);
  // The map's key is not written, so a further camera is known in the markup only by its frame.
  for (const auto& [key, parameters] : stitch.furtherCameras) {
    CtbmlCameraFrame* frame = mosaic->AddCameraFrame();
    CtbPhotoElementMapping::FillCameraFrame(parameters, width, *frame);
  }

  SaveRenderParams(database.GetRenderParams(), documentPath, *mosaic);

  CtbmlHorizon* horizon = mosaic->CreateHorizon();
  horizon->SetEf(stitch.horizonFlag != 0);
  double x = 0;
  double y = 0;
  double z = 0;
  // The horizon goes through the same axis flip and negated angles as the camera rotations, so an
  // identity horizon is written as x = -180, not as three zeros.
  RotationToMarkupAngles(HorizonMatrix(stitch), x, y, z);
  CtbmlRotation* rotation = horizon->CreateRotation();
  rotation->SetX(x);
  rotation->SetY(y);
  rotation->SetZ(z);

  for (auto contours = database.GetContourIterator(); !contours.IsDone(); contours.Next()) {
    // Contours of other types are passed over here.
    if (const auto* hotSpot = dynamic_cast<const CtbHotSpot*>(contours.Current())) SaveHotSpot(*hotSpot, *mosaic);
  }

  // Here extraValue is the kind of the render area, 0 meaning there is none.
  const int areaKind = stitch.extraValue;
  // The area is written only while the second camera still equals the panorama camera exactly;
  // once either has changed in focal or rotation, the area is left out.
  if (areaKind != 0 && SameFocalAndRotation(stitch.secondCamera, stitch.panoramaCamera)) {
    CtbmlRenderArea* area = mosaic->CreateRenderArea();
    area->SetWidth(stitch.renderAreaWidth);
    area->SetHeight(stitch.renderAreaHeight);
    area->SetProjection(CodeOfKeyword(CtbmlRenderArea::kProjectionKeywords, RenderAreaKeyword(areaKind)));
    CtbmlRectangle* rectangle = area->CreateRectangle();
    rectangle->SetLeft(stitch.renderAreaRect[0]);
    rectangle->SetTop(stitch.renderAreaRect[1]);
    rectangle->SetRight(stitch.renderAreaRect[2]);
    rectangle->SetBottom(stitch.renderAreaRect[3]);
  }

  // lastValue selects which of the two attributes receives capRatio: 1 sets the first, 2 the
  // second, and with any other value the ratio is not written.
  if (stitch.lastValue == 1) mosaic->SetGcl(stitch.capRatio);
  if (stitch.lastValue == 2) mosaic->SetGcu(stitch.capRatio);
  return mosaic;
}

CtbmlPanorama* CtbPanoramaElementMapping::SaveRenderParams(const CtbQuiltorRenderParams& params,
                                                           const CtbString& documentPath, CtbmlMosaic& mosaic) {
  CtbmlPanorama* panorama = mosaic.CreatePanorama();
  panorama->SetPanoramaFormat(
      CodeOfKeyword(CtbmlPanorama::kPanoramaFormatKeywords, OutputFormatKeyword(params.outputFormat)));
  panorama->SetImageFormat(
      CodeOfKeyword(CtbmlPanorama::kImageFormatKeywords, ImageFormatKeyword(params.imageFileType)));
  // Folder and base name are joined as they stand, with no separator put between them, so the
  // folder has to end with its own.
  CtbString output = params.outputFolder;
  output += params.outputBaseName;
  // A drive or share output stays as named: this machine holds no folder of it.
  panorama->SetPath(MarkupText(CtbPath::MakeRelativePathOrAsNamed(output, documentPath)));
  panorama->SetFx(params.appendExtension != 0);
  // Only kFaceDigits gives "num"; every other naming value is written as "tb".
  panorama->SetCx(CodeOfKeyword(CtbmlPanorama::kCxKeywords,
                                params.cubeFaceNaming == CtbQuiltorRenderParams::kFaceDigits ? "num" : "tb"));
  panorama->SetVw(static_cast<uint32_t>(params.referenceWidth));
  panorama->SetVh(static_cast<uint32_t>(params.referenceHeight));
  panorama->SetWidth(static_cast<uint32_t>(params.width));
  panorama->SetHeight(static_cast<uint32_t>(params.height));
  panorama->SetCam(params.cameraFile != 0);
  panorama->SetSf(CodeOfKeyword(CtbmlPanorama::kSfKeywords, SharpenKeyword(params.sharpenLevel)));
  // Just the value 1 selects "blnd"; 0 and any other value give "warp".
  panorama->SetRenderMode(CodeOfKeyword(CtbmlPanorama::kRenderModeKeywords, params.deformationOff == 1 ? "blnd" : "warp"));
  return panorama;
}

// Writes one hot spot with its address, its outline and its target. The outline keeps the node
// order, one vertex for each node, and a hot spot without nodes still gets an empty outline.
CtbmlHotSpot* CtbPanoramaElementMapping::SaveHotSpot(const CtbHotSpot& hotSpot, CtbmlMosaic& mosaic) {
  CtbmlHotSpot* element = mosaic.AddHotSpot();
  element->SetD(MarkupText(hotSpot.GetDescription()));
  CtbmlURLAddress* address = element->CreateURLAddress();
  address->SetType(CodeOfKeyword(CtbmlURLAddress::kTypeKeywords, AddressTypeKeyword(hotSpot.addressType)));
  address->SetAddress(MarkupText(hotSpot.GetUrl()));
  CtbmlContourMask* outline = element->CreateContourMask();
  outline->SetType(CodeOfKeyword(CtbmlContourMask::kTypeKeywords, "p3d"));
  for (int i = 0; i < hotSpot.GetNodeCount(); ++i) {
    CtbmlVertex* vertex = outline->AddVertex();
    SetVector(vertex, hotSpot.GetNode(i));
  }
  element->SetQt(hotSpot.IsViewLink());
  element->SetTargetName(MarkupText(hotSpot.GetTarget()));
  element->SetTarget(CodeOfKeyword(CtbmlHotSpot::kTargetKeywords, TargetKindKeyword(hotSpot.GetTargetKind())));
  // The view values are set only for a view link; for other hot spots these attributes are left
  // untouched.
  if (hotSpot.IsViewLink()) {
    element->SetC(hotSpot.GetViewFlag());
    element->SetFov(hotSpot.GetViewFov());
    element->SetTilt(hotSpot.GetViewTilt());
    element->SetPan(hotSpot.GetViewPan());
  }
  return element;
}

// Writes as much of the reference system as its locators allow and stops at the first reference
// that cannot be resolved. The element is returned even then: if the origin and first axis resolve
// but the second axis does not, it holds the origin and one axis and no distance.
CtbmlReferenceSystem* CtbPanoramaElementMapping::SaveWorldSpace(const CsgWorldSpace& space,
                                                                const CtbDatabase& database, CtbmlProject& project) {
  CtbmlReferenceSystem* element = project.AddReferenceSystem();
  element->SetId(SerialOf(space.id));
  element->SetName(MarkupText(space.GetName()));
  // The serial of the database locator a reference names: through the scene locator it names, or
  // directly (the reader leaves locator ids); false when it names neither.
  const auto locatorSerial = [&database](int reference, int& serial) {
    if (reference == kNoElementId) return false;
    // The id's kind decides the route: a database locator's id gives its serial directly, while
    // any other id is looked up as an entity and has to be a scene locator.
    if (ElementKindOf(reference) == kElementKindLocator) {
      serial = SerialOf(reference);
      return serial != 0;
    }
    const auto* locator = dynamic_cast<const CsgLocator*>(database.GetEntity(reference));
    if (locator == nullptr) return false;
    serial = SerialOf(locator->GetReferenceId());
    return true;
  };
  int serial = 0;
  if (!locatorSerial(space.originLocatorId, serial)) return element;
  element->SetOriginLocatorId(serial);
  const int axisKinds[2] = {space.firstAxisKind, space.secondAxisKind};
  const int axisLocators[2] = {space.firstAxisLocatorId, space.secondAxisLocatorId};
  for (int i = 0; i < 2; ++i) {
    if (!locatorSerial(axisLocators[i], serial)) return element;
    CtbmlReferenceAxis* axis = element->AddReferenceAxis();
    // Kinds 1 and 2 are kept and everything else is written as 3, so an unset kind of 0 also
    // becomes 3.
    axis->SetAxis(axisKinds[i] == 1 || axisKinds[i] == 2 ? axisKinds[i] : 3);
    axis->SetLocator1Id(serial);
  }
  int serialA = 0;
  int serialB = 0;
  // The distance needs both of its ends, so both are resolved before the element is created; no
  // distance with a single locator is ever written.
  if (!locatorSerial(space.distanceLocatorIdA, serialA) || !locatorSerial(space.distanceLocatorIdB, serialB)) {
    return element;
  }
  CtbmlReferenceDistance* distance = element->CreateReferenceDistance();
  distance->SetDistance(space.GetScale());
  distance->SetLocator1Id(serialA);
  distance->SetLocator2Id(serialB);
  return element;
}

CtbmlMaterial* CtbPanoramaElementMapping::SaveMaterial(const CsgTexturableColorMaterial& material,
                                                       const CtbString& textureFile, const CtbString& documentPath,
                                                       CtbmlProject& project) {
  CtbmlMaterial* element = project.AddMaterial();
  element->SetId(SerialOf(material.id));
  element->SetName(MarkupText(material.GetName()));
  // The markup holds opacity where the scene holds transparency: a transparency of 0.25 is written
  // as 0.75.
  element->SetA(1.0 - material.GetTransparency());
  const CtbTexturableColor& colour = material.GetTexturableColor();
  if (!colour.IsTextured()) {
    uint8_t bgr[3] = {0, 0, 0};
    colour.GetRGB(bgr);
    CtbmlColor* c = element->CreateColor();
    // GetRGB fills the bytes in the order blue, green, red, so red is taken from index 2 and blue
    // from index 0.
    c->SetRed(bgr[2]);
    c->SetGreen(bgr[1]);
    c->SetBlue(bgr[0]);
    // A plain colour ends here: a material gets either a colour or a texture map, never both.
    return element;
  }
  // Created for every textured material, so one whose file name is empty still has a map, only
  // without an image file.
  CtbmlTextureMap* map = element->CreateTextureMap();
  // As a shot's photo: followed from the project's folder, the path written reaches the texture's
  // very file, whatever symbolic links lie above either.
  if (!textureFile.IsEmpty())
    map->SetImageFile(MarkupText(CtbPath::MakeRelativePathAsReached(textureFile, documentPath)));
  // Only an extracted texture knows the shots it was taken from; their serials are listed, and
  // null entries are skipped.
  if (const auto* extracted = dynamic_cast<const CsgFileTextureExtracted*>(colour.GetTexture())) {
    const CtbCollection<CtbShot*> shots = extracted->GetShots();
    for (int i = 0; i < shots.Count(); ++i) {
      if (const CtbShot* shot = shots.GetAt(i)) map->AddSl(SerialOf(shot->id));
    }
  }
  return element;
}

// Writes a fixed mid grey of 128 in each channel, whatever colour the material holds. Only its id
// and name are taken from it, and no opacity is set.
CtbmlMaterial* CtbPanoramaElementMapping::SaveDefaultMaterial(const CsgDefaultMaterial& material,
                                                              CtbmlProject& project) {
  CtbmlMaterial* element = project.AddMaterial();
  element->SetId(SerialOf(material.id));
  element->SetName(MarkupText(material.GetName()));
  CtbmlColor* c = element->CreateColor();
  c->SetRed(128);
  c->SetGreen(128);
  c->SetBlue(128);
  return element;
}

// Unlike the mosaic's frames, this one takes the field of view straight from the camera, without
// an image width, and its rotation is already three angles, which only need turning from radians
// into degrees.
CtbmlCameraFrame* CtbPanoramaElementMapping::SaveSceneCamera(const CsgCamera& camera, CtbmlProject& project) {
  CtbmlCameraFrame* frame = project.AddCameraFrame();
  frame->SetName(MarkupText(camera.GetName()));
  frame->SetFovX(camera.GetFieldOfView());
  SetVector(frame->CreateTranslation(), camera.GetTransform().GetTranslation());
  SetVector(frame->CreateRotation(), camera.GetTransform().GetRotation(), kDegreesPerRadian);
  return frame;
}

CtbmlRuler* CtbPanoramaElementMapping::SaveRuler(const CsgRuler& ruler, CtbmlProject& project) {
  CtbmlRuler* element = project.AddRuler();
  element->SetName(MarkupText(ruler.GetName()));
  SaveTransform(ruler.GetTransform(), *element->CreateTransform());
  // The vertices carry no label, so start and end are told apart only by the order in which they
  // are added.
  SetVector(element->AddVertex(), ruler.GetStart());
  SetVector(element->AddVertex(), ruler.GetEnd());
  return element;
}

// Saves a node and everything below it, depth first. True means the walk may go on, which includes
// a node that was skipped; false means that the parent element cannot hold scene objects or that a
// mesh failed to write. Elements added before a failure stay in the tree.
bool CtbPanoramaElementMapping::SaveSceneObject(CsgTransformed& node, CxmlElement& parent,
                                                int defaultMaterialSerial, int flags) {
  auto* group = dynamic_cast<CsgGroup*>(&node);
  // A node that is not a group is skipped with success, so its siblings are still saved. The mesh
  // test further down is therefore reached only by nodes that are groups as well.
  if (group == nullptr) return true;
  CtbmlSceneObject* element = nullptr;
  if (auto* project = dynamic_cast<CtbmlProject*>(&parent)) {
    element = project->AddSceneObject();
  } else if (auto* object = dynamic_cast<CtbmlSceneObject*>(&parent)) {
    element = object->AddSceneObject();
  } else {
    return false;
  }
  element->SetName(MarkupText(node.GetName()));
  for (int i = 0; i < node.GetUserPropertyCount(); ++i) {
    const CtbProperty* property = node.GetUserProperty(i);
    // Bit 0 of the flag marks a property for saving: flags 1 and 3 are written, 2 is not.
    if (property != nullptr && (property->flag & 1) != 0) SaveProperty(*property, *element);
  }
  SaveTransform(node.GetTransform(), *element->CreateTransform());
  auto* mesh = dynamic_cast<CsgMesh*>(&node);
  if (mesh != nullptr && mesh->TestFlag(CtbEntity::kFlagWriteMaterialAndMesh)) {
    CsgMesh::MarkupRecord record;
    record.element = element->CreateMesh();
    record.defaultMaterialId = defaultMaterialSerial;
    // Bit 0x20 asks for normals and bit 0x10 for material groups, so 0x30 asks for both. The same
    // flags go down unchanged to the children.
    record.writeNormals = (flags & 0x20) != 0;
    record.writeMaterialGroups = (flags & 0x10) != 0;
    if (!mesh->WriteToMarkup(record)) return false;
  }
  for (int i = 0; i < group->GetChildCount(); ++i) {
    CsgTransformed* child = group->GetChild(i);
    // Children become elements inside this node's element, and the first one that fails ends the
    // walk at every level above it.
    if (child != nullptr && !SaveSceneObject(*child, *element, defaultMaterialSerial, flags)) return false;
  }
  return true;
}

// Writes all eight components, even those of an identity transform. The rotation and the rotation
// axis are angles in radians and become degrees, so pi / 2 is written as 90; the other six are
// copied as they are.
void CtbPanoramaElementMapping::SaveTransform(const CsgTransformProperty& transform, CtbmlTransform& element) {
  SetVector(element.CreateTranslation(), transform.GetTranslation());
  SetVector(element.CreateRotation(), transform.GetRotation(), kDegreesPerRadian);
  SetVector(element.CreateScaling(), transform.GetScale());
  SetVector(element.CreateScalingPivot(), transform.GetScalePivot());
  SetVector(element.CreateScalingCompensation(), transform.GetScalePivotCompensation());
  SetVector(element.CreateRotationPivot(), transform.GetRotatePivot());
  SetVector(element.CreateRotationCompensation(), transform.GetRotatePivotCompensation());
  SetVector(element.CreateRotationAxis(), transform.GetRotationAxis(), kDegreesPerRadian);
}
