/*
 * Builds one fixed project tree in memory and offers the constants that tests compare it with.
 * FillEveryTag makes the root first, then adds one branch after another, using the pointer each
 * Create or Add call returns to fill the new element. The tag list, the name with reserved
 * characters and the blob bytes come from functions of their own, so that building and checking
 * use the same values. Tests also pin many literal values and the position of some elements, so
 * changing or reordering a branch can change what they expect.
 */
#pragma once
// A project-markup document that holds every tag of the markup, each with values that differ from
// its defaults, for the document-level tests (xmllint checks and the read-and-write-again round
// trip).
#include <cstdint>
#include <string>
#include <vector>

#include "markup/CtbmlBinaryObject.h"
#include "markup/CtbmlCameraConstraint.h"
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
#include "markup/CtbmlMaskPlane.h"
#include "markup/CtbmlMaterial.h"
#include "markup/CtbmlMesh.h"
#include "markup/CtbmlMosaic.h"
#include "markup/CtbmlPanorama.h"
#include "markup/CtbmlPlaneRelation.h"
#include "markup/CtbmlPosition.h"
#include "markup/CtbmlPreferences.h"
#include "markup/CtbmlProject.h"
#include "markup/CtbmlRectangle.h"
#include "markup/CtbmlReferenceSystem.h"
#include "markup/CtbmlRuler.h"
#include "markup/CtbmlSceneObject.h"
#include "markup/CtbmlShot.h"
#include "markup/CtbmlTimeRange.h"
#include "markup/CtbmlTracking.h"
#include "markup/CtbmlTransform.h"
#include "markup/CtbmlVertex.h"

namespace elementtests {

// Every tag of the markup, in the order the structure allows them.
inline const std::vector<std::string>& EveryTag() {
  // Maintained by hand and not derived from the classes. A tag listed here but missing from
  // FillEveryTag makes the test that counts tags fail, whereas a tag added just there goes
  // unnoticed until it is listed. The static is built on first use and shared by all callers.
  static const std::vector<std::string> tags = {
      "TBML", "L",    "P",     "C",     "RSYS",  "RDST",  "RAXIS", "PREL",  "CCSTR",  "CINF",
      "SHOT", "TRNG", "IPLN",  "MPLN",  "IFRM",  "M",     "TKP",   "TKA",   "RECT",   "CTR",
      "URL",  "EQLZ", "EQPR",  "LUT",   "CFRM",  "HS",    "RDA",   "MOSAIC", "STITCH", "HZ",
      "PAN",  "RULER", "SOBJ", "MESH",  "V",     "N",     "TC",    "F",     "SE",     "MG",
      "MTL",  "MAP",  "XF",    "T",     "R",     "RP",    "RPC",   "RA",    "S",      "SP",
      "SPC",  "PREFS", "VINT", "VBOOL", "VREAL", "VSTR",  "VCLR",  "VBLOB"};
  return tags;
}

// The bytes of the sample's binary object.
inline std::vector<uint8_t> SampleBlobBytes() {
  std::vector<uint8_t> bytes;
  // The cast keeps the low eight bits: i = 4 gives 223, and i = 5 gives 276, stored as 20. Because
  // 53 is odd, the hundred bytes are all different, so a lost or swapped byte shows up.
  for (int i = 0; i < 100; ++i) bytes.push_back(static_cast<uint8_t>(i * 53 + 11));
  return bytes;
}

// A name holding every character the markup reserves.
inline const std::string& ReservedName() {
  // Static, so that the returned reference stays valid. The shot and the string value below both
  // carry this name.
  static const std::string name = "Tom & Jerry's <\"best\"> shot";
  return name;
}

// Expects a document without a project: the document adopts the first one as its root, while a
// second would be left to the caller and the branches would not be part of the document.
inline void FillEveryTag(CtbmlDocument& document) {
  CtbmlProject* project = document.CreateProject();
  project->SetApplication("Velquin");
  // The escapes are the two UTF-8 bytes of an accented e. A hex escape swallows every hex digit
  // that follows it, so the character after it matters; here the slash ends it.
  project->SetPath("/home/user/Caf\xC3\xA9/project.tbs");
  // Written as an unsigned number, 4294967295, unlike the signed duration of -1 further down.
  project->SetWrs(-1);
  project->CreateTimeRange()->SetDuration(25);

  CtbmlLocator* locator = project->AddLocator();
  locator->SetId(1);
  locator->SetName("corner");
  locator->SetU(CtbmlLocator::StringToU("k"));
  locator->SetA(true);
  locator->SetD(false);
  CtbmlPosition* position = locator->CreatePosition();
  position->SetX(1.5);
  position->SetY(-2);
  position->SetZ(1e-7);
  CtbmlColor* locatorColor = locator->CreateColor();
  locatorColor->SetRed(255);
  locatorColor->SetGreen(128);
  locatorColor->SetBlue(1);

  CtbmlReferenceSystem* system = project->AddReferenceSystem();
  system->SetId(2);
  system->SetName("world");
  system->SetOriginLocatorId(1);
  CtbmlReferenceDistance* distance = system->CreateReferenceDistance();
  distance->SetDistance(2.5);
  distance->SetLocator1Id(1);
  // The project has a single locator, with id 1, so 3 names none. Ids are stored as plain numbers
  // here, and the sample need not be consistent in them.
  distance->SetLocator2Id(3);
  CtbmlReferenceAxis* axis = system->AddReferenceAxis();
  axis->SetLocator1Id(1);
  axis->SetLocator2Id(2);
  axis->SetLocator3Id(3);  // axis code 0: written with an empty value
  // A second axis with a real keyword, so that exactly one of the two has the empty text.
  system->AddReferenceAxis()->SetAxis(CtbmlReferenceAxis::StringToAxis("y"));

  CtbmlPlaneRelation* relation = project->AddPlaneRelation();
  relation->SetName("floor");
  relation->SetReferenceSystemId(2);
  relation->SetAxis(3);
  relation->SetIs(2);
  relation->SetV(0.5);
  // Three neighbours and a single number, to be written as 3-5 9.
  for (int n : {3, 4, 5, 9}) relation->AddLocatorNumber(n);
  relation->SetEf(false);

  CtbmlCameraInfo* camera = project->AddCameraInfo();
  camera->SetId(3);
  camera->SetName("Camera \"A\"");
  camera->SetSw(3000);
  camera->SetSh(2000);
  camera->SetFilmBackStatus(2);
  camera->SetFilmBackWidth(36);
  camera->SetFilmBackHeight(24.5);
  camera->SetFovStatus(1);
  camera->SetFovX(65.5);
  camera->SetDistortionStatus(3);
  camera->SetRd(-0.125);
  camera->SetHd(0);
  // The code 4 appears in the file as the keyword i.
  camera->SetPrincipalPointStatus(4);
  camera->SetPrincipalPointX(0.25);
  camera->SetPrincipalPointY(0.75);
  camera->SetAspectRatio(1.5);
  CtbmlCameraConstraint* constraint = camera->AddCameraConstraint();
  constraint->SetName("pan only");
  constraint->SetKind(2);
  constraint->SetIs(3);
  constraint->SetFovX(45.5);
  constraint->SetAxis(2);
  constraint->SetEf(false);
  CtbmlTimeRange* constraintRange = constraint->AddTimeRange();
  constraintRange->SetTime(10);
  // Stays -1 in the file, which shows that durations are signed.
  constraintRange->SetDuration(-1);

  CtbmlShot* shot = project->AddShot();
  shot->SetId(4);
  shot->SetName(ReservedName());
  shot->SetCameraInfoId(3);
  shot->SetWidth(640);
  shot->SetHeight(480);
  // The keyword is turned into its code here and back into text by the writer, so a mismatch
  // between the two directions shows in the file.
  shot->SetOrientation(CtbmlShot::StringToOrientation("r180"));
  shot->SetZ(0.75);
  shot->SetTf(false);
  // The two numbers that follow are kept to thousandths: 2.0006 becomes 2.001, and 0.0004 becomes
  // 0 but is still written, since the stored value is not the default.
  shot->SetRow(2.0006);
  shot->SetColumn(0.0004);
  CtbmlTimeRange* shotRange = shot->CreateTimeRange();
  shotRange->SetTime(-2);
  shotRange->SetDuration(3);
  CtbmlCameraFrame* shotCamera = shot->AddCameraFrame();
  // Tests select this frame by its name, as the mosaic and the project have camera frames too.
  shotCamera->SetName("shot camera");
  shotCamera->SetTime(1);
  shotCamera->SetCf(true);
  // A third has no finite decimal form, so it shows the six-digit limit: 0.333333.
  shotCamera->SetFovX(1.0 / 3.0);
  shotCamera->SetRd(0.01);
  shotCamera->SetHd(2);
  shotCamera->SetPr(1.1);
  shotCamera->SetPrincipalPointX(0.4);
  shotCamera->SetPrincipalPointY(0.6);
  CtbmlTranslation* shotPlace = shotCamera->CreateTranslation();
  shotPlace->SetX(1);
  shotPlace->SetY(2);
  shotPlace->SetZ(3);
  CtbmlRotation* shotTurn = shotCamera->CreateRotation();
  shotTurn->SetY(90);
  CtbmlMaskPlane* mask = shot->CreateMaskPlane();
  mask->SetImageFile("mask & more.png");
  mask->SetBegin(1);
  mask->SetEnd(9);
  mask->SetStep(2);
  mask->SetIm(2);
  mask->SetValue(true);
  mask->SetChannel(1);

  CtbmlImagePlane* plane = shot->CreateImagePlane();
  plane->SetProjection(CtbmlImagePlane::StringToProjection("cyl"));
  // The bytes C3 BC are a u with two dots in UTF-8, and the r after them is no hex digit, so the
  // escape ends there. The angle brackets have to be escaped in the attribute and come back
  // unchanged.
  plane->SetImageFile("/photos/Z\xC3\xBCrich <1>.jpg");
  plane->SetBegin(2);
  plane->SetEnd(-1);
  plane->SetStep(3);
  plane->SetIm(3);
  plane->SetG(0.999);
  CtbmlImageFrame* frame = plane->AddImageFrame();
  frame->SetTime(5);
  frame->SetFace(CtbmlImageFrame::StringToFace("u"));
  frame->SetRl(1);
  CtbmlMarker* marker = frame->AddMarker();
  marker->SetId(17);
  marker->SetKind(CtbmlMarker::StringToKind("f"));
  // Marker positions are kept to hundredths: 12.3456 becomes 12.35. The next value is an exact
  // half and goes up, from -0.125 to -0.12.
  marker->SetX(12.3456);
  marker->SetY(-0.125);
  marker->SetRe(0.5);
  marker->SetTt(12.345);
  marker->SetTrackingMode(2);
  marker->SetCf(false);
  marker->SetCs(0.25);
  CtbmlTrackingPattern* pattern = marker->CreateTrackingPattern();
  pattern->SetO(9);
  CtbmlRectangle* patternRect = pattern->CreateRectangle();
  patternRect->SetLeft(1);
  patternRect->SetRight(2);
  patternRect->SetTop(3);
  patternRect->SetBottom(4);
  // The area gets a marker of its own, after the one with the pattern. Tests address them as the
  // first and second marker, so their order has to stay.
  CtbmlTrackingArea* area = frame->AddMarker()->CreateTrackingArea();
  area->SetO(14);
  area->CreateRectangle()->SetRight(-1.5);
  CtbmlContourMask* contour = frame->AddContourMask();
  contour->SetId(5);
  contour->SetName("sky & sea");
  contour->SetType(CtbmlContourMask::StringToType("p2d"));
  contour->SetV(true);
  // Gives the corners (0, 0), (10.5, 0.123456789) and (21, 0.246913578), so the first corner stays
  // at zero and the others need rounding.
  for (int i = 0; i < 3; ++i) {
    CtbmlVertex* corner = contour->AddVertex();
    corner->SetX(i * 10.5);
    corner->SetY(i * 0.123456789);
  }
  CtbmlEqualizationFunction* equalisation = plane->CreateEqualizationFunction();
  equalisation->SetB(0.25);
  CtbmlPairEqualizationFunc* pair = equalisation->AddPairEqualizationFunc();
  pair->SetId(6);
  pair->SetMl(0.125);
  pair->SetWidth(64);
  pair->SetHeight(48);
  pair->SetX(1.234);
  pair->SetY(-0.125);
  // Comes out as 1.2e-07, so it is rounded to a fixed step before the six-digit form, which alone
  // would keep 1.23457e-07. The value after it becomes 0.123457.
  pair->SetDx(0.000000123456789);
  pair->SetDy(0.123456789);
  CtbmlLookupTable* table = pair->AddLookupTable();
  table->SetChannel(CtbmlLookupTable::StringToChannel("g"));
  // Holds both ends of the byte range and numbers of one and three digits, which shows the padding
  // of the columns.
  for (int v : {0, 7, 255}) table->AddValue(static_cast<uint8_t>(v));
  CtbmlLookupTable* longTable = pair->AddLookupTable();
  // The last value is 19 times 13, or 247, and still fits a byte. Twenty values need a second
  // line, since a line takes sixteen: the first ends at 195 and the second starts at 208.
  for (int v = 0; v < 20; ++v) longTable->AddValue(static_cast<uint8_t>(v * 13));

  CtbmlMosaic* mosaic = project->CreateMosaic();
  mosaic->SetName("pano");
  mosaic->SetCameraInfoId(3);
  // Despite its name, the setter adds one number per call; the five calls give the list 1-4 7.
  for (int n : {1, 2, 3, 4, 7}) mosaic->SetShotList(n);
  mosaic->SetGcu(1.001);
  mosaic->SetGcl(0.5);
  CtbmlStitching* stitching = mosaic->AddStitching();
  stitching->SetShot1Id(4);
  stitching->SetShot2Id(5);
  CtbmlCameraFrame* mosaicCamera = mosaic->AddCameraFrame();
  mosaicCamera->SetFovX(90);
  mosaicCamera->SetHd(0.5);
  CtbmlHotSpot* hotSpot = mosaic->AddHotSpot();
  hotSpot->SetD("Door <main> & \"exit\"");
  hotSpot->SetTarget(CtbmlHotSpot::StringToTarget("play"));
  hotSpot->SetTargetName("next & last");
  hotSpot->SetQt(true);
  hotSpot->SetC(true);
  hotSpot->SetPan(10);
  hotSpot->SetTilt(-5);
  hotSpot->SetFov(60);
  // A hot spot has one outline, made with Create, while an image frame collects any number of
  // contours with Add.
  CtbmlContourMask* outline = hotSpot->CreateContourMask();
  outline->SetId(7);
  // Set by its code and not by keyword. Both contours need a type, because a test expects no
  // contour with an empty one.
  outline->SetType(2);
  outline->AddVertex()->SetZ(1);
  CtbmlURLAddress* address = hotSpot->CreateURLAddress();
  address->SetType(1);
  // The ampersand has to be escaped in the file and read back as a plain one.
  address->SetAddress("http://example.org/?a=1&b=2");
  CtbmlRenderArea* renderArea = mosaic->CreateRenderArea();
  renderArea->SetWidth(4000);
  renderArea->SetHeight(1000);
  renderArea->SetProjection(CtbmlRenderArea::StringToProjection("sph"));
  CtbmlRectangle* renderRect = renderArea->CreateRectangle();
  renderRect->SetLeft(-180);
  renderRect->SetRight(180);
  renderRect->SetTop(-45.5);
  renderRect->SetBottom(45.5);
  CtbmlHorizon* horizon = mosaic->CreateHorizon();
  horizon->SetEf(false);
  horizon->CreateRotation()->SetX(2.5);
  CtbmlPanorama* panorama = mosaic->CreatePanorama();
  panorama->SetPanoramaFormat(CtbmlPanorama::StringToPanoramaFormat("sph"));
  panorama->SetImageFormat(CtbmlPanorama::StringToImageFormat("png"));
  panorama->SetSf(CtbmlPanorama::StringToSf("more"));
  panorama->SetRenderMode(CtbmlPanorama::StringToRenderMode("blnd"));
  panorama->SetPath("out/pano & co");
  panorama->SetFx(false);
  panorama->SetVw(4000);
  panorama->SetVh(2000);
  panorama->SetCx(CtbmlPanorama::StringToCx("num"));
  panorama->SetWidth(2000);
  panorama->SetHeight(1000);
  panorama->SetCam(true);

  CtbmlRuler* ruler = project->AddRuler();
  ruler->SetName("tape");
  // This transform lies outside the scene objects, so tests that count transform parts look below
  // SOBJ.
  ruler->CreateTransform()->CreateTranslation()->SetX(0.5);
  ruler->AddVertex()->SetX(-1);
  ruler->AddVertex()->SetX(1);

  CtbmlMaterial* material = project->AddMaterial();
  material->SetId(8);
  material->SetName("wood");
  material->SetA(0.5);
  CtbmlTextureMap* map = material->CreateTextureMap();
  map->SetImageFile("project_TX/wood.jpg");
  // Written as 5-7 9.
  for (int n : {5, 6, 7, 9}) map->AddSl(n);
  // The first material has a texture and this one a colour, so both kinds of content occur. The
  // mesh refers to id 8 and its material group to id 9.
  CtbmlMaterial* paint = project->AddMaterial();
  paint->SetId(9);
  CtbmlColor* paintColor = paint->CreateColor();
  paintColor->SetRed(10);
  paintColor->SetGreen(20);
  paintColor->SetBlue(30);

  CtbmlSceneObject* group = project->AddSceneObject();
  group->SetName("group");
  // Attached through the general AddChild, where the preferences below have typed Add calls; this
  // function gives the object up to the tree and does not delete it.
  auto* visible = new CtbmlBooleanValue();
  visible->SetName("visible");
  visible->SetValue(true);
  group->AddChild(visible);
  CtbmlTransform* transform = group->CreateTransform();
  // From here each of the eight transform components gets one coordinate off its default. A
  // component left at its defaults would not be written, and the test that expects eight children
  // would fail.
  transform->CreateTranslation()->SetZ(5);
  transform->CreateRotation()->SetY(90);
  CtbmlScaling* scaling = transform->CreateScaling();
  scaling->SetY(2);
  transform->CreateScalingPivot()->SetX(0.5);
  transform->CreateScalingCompensation()->SetY(0.25);
  // Small enough to need the exponent form, 1e-09.
  transform->CreateRotationPivot()->SetX(1e-9);
  transform->CreateRotationCompensation()->SetZ(-3);
  transform->CreateRotationAxis()->SetX(45);
  CtbmlSceneObject* child = group->AddSceneObject();
  child->SetName("box");
  CtbmlMesh* mesh = child->CreateMesh();
  mesh->SetMaterialId(8);
  // Gives (0, 0), (1, 1) and (2, 4): three different points that do not lie on a line.
  for (int i = 0; i < 3; ++i) {
    CtbmlVertex* vertex = mesh->AddVertex();
    vertex->SetX(i);
    vertex->SetY(i * i);
  }
  for (int i = 0; i < 3; ++i) {
    CtbmlTextureCoordinate* coordinate = mesh->AddTextureCoordinate();
    // The second coordinate, 0.123456, is written as 0.1235, to ten-thousandths.
    coordinate->SetU(0.123456 * i);
    coordinate->SetV(1);
  }
  CtbmlFace* face = mesh->AddFace();
  for (int i : {1, 2, 3}) face->AddVertexIndex(i);
  // The normal is added to the mesh after this face, so a number can be stored before the entry it
  // names exists. The repeated 1 also shows that a face's list is written plainly.
  for (int i : {1, 1, 1}) face->AddNormalIndex(i);
  for (int i : {1, 2, 3}) face->AddTextureCoordinateIndex(i);
  CtbmlNormal* normal = mesh->AddNormal();
  normal->SetX(0.70710678);
  // Kept to thousandths, -0.707.
  normal->SetZ(-0.70710678);
  CtbmlSharpEdge* edge = mesh->AddSharpEdge();
  edge->AddVertexIndex(1);
  edge->AddVertexIndex(2);
  CtbmlMaterialGroup* faces = mesh->AddMaterialGroup();
  faces->SetMaterialId(9);
  // The mesh has one face, so 2, 3 and 5 name none. They are there to give the compressed text 1-3
  // 5.
  for (int f : {1, 2, 3, 5}) faces->AddFaceIndex(f);

  CtbmlCameraFrame* sceneCamera = project->AddCameraFrame();
  sceneCamera->SetName("view");
  sceneCamera->SetFovX(50);

  CtbmlPreferences* preferences = project->CreatePreferences();
  CtbmlIntegerValue* quality = preferences->AddIntegerValue();
  quality->SetName("JPEG Quality");
  quality->SetValue(-90);
  CtbmlBooleanValue* crop = preferences->AddBooleanValue();
  crop->SetName("Auto Crop");
  crop->SetValue(true);
  CtbmlRealValue* focal = preferences->AddRealValue();
  focal->SetName("Default Focal");
  focal->SetValue(1.0 / 3.0);
  CtbmlStringValue* folder = preferences->AddStringValue();
  folder->SetName(ReservedName());
  // An empty value still has to be written as an attribute, which a test checks by counting.
  folder->SetValue("");
  CtbmlColorValue* back = preferences->AddColorValue();
  back->SetName("Background");
  back->SetRed(1);
  back->SetGreen(2);
  back->SetBlue(255);
  CtbmlBinaryObject* codec = preferences->AddBinaryObject();
  codec->SetName("Codec Settings");
  // The round-trip test calls the same function to get the bytes it expects, so the pattern can
  // change in one place. SetData takes a pointer and a length, and the length is a 32-bit number.
  const std::vector<uint8_t> bytes = SampleBlobBytes();
  codec->SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

}  // namespace elementtests
