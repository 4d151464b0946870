#pragma once
// The sample project of the writer's and reader's tests: a locator, a camera device, three shots
// (markers, equalisation tables), a stitch linking the first two both ways and the third to itself,
// output settings, a hot spot "a<b&c" and a mesh node under a group.
#include <cmath>
#include <string>

#include <sys/stat.h>

#include "database/CtbDatabase.h"
#include "database/CtbHotSpot.h"
#include "database/CtbMarkerDatabase.h"
#include "database/CtbMask.h"
#include "database/CtbPolygon2D.h"
#include "database/CtbProperty.h"
#include "image/CtbImage.h"
#include "image/CtbPixelTypes.h"
#include "image/io/CtbPngSaver.h"
#include "markup/CtbmlMesh.h"
#include "markup/CtbmlVertex.h"
#include "scene/CsgCamera.h"
#include "scene/CsgGroup.h"
#include "scene/CsgMaterial.h"
#include "scene/CsgMesh.h"
#include "scene/CsgRuler.h"
#include "scene/CsgTexture.h"
#include "scene/CsgWorldSpace.h"
#include "stitch/CtbIndexTable.h"

namespace sample_project {

inline CtbMatrix33 RotationAboutY(double radians) {
  return CtbMatrix33(std::cos(radians), 0, std::sin(radians), 0, 1, 0, -std::sin(radians), 0, std::cos(radians));
}

inline CtbCameraParameters ShotCamera(double focal, double yaw) {
  CtbCameraParameters p;
  p.focal = focal;
  p.distortion = -0.05;
  p.aspect = 1.0;
  p.rotation = RotationAboutY(yaw);
  p.principalX = 400;
  p.principalY = 300;
  p.flag = true;
  return p;
}

// A shot of an 800 x 600 photo under `folder`/images, with camera parameters for frame 0.
inline CtbShot* MakeShot(const std::string& folder, const std::string& name, double yaw) {
  auto* shot = new CtbShot();
  shot->SetName(CtbString(name));
  // The file does not exist: the pattern is kept all the same.
  shot->OpenImageSequence(CtbString(folder + "/images/" + name + ".jpg"), CtbShot::kPlaneToo, 0, 0, 1);
  shot->SetImageSize(800, 600);
  shot->GetCamera().SetFrame(0, ShotCamera(700.0, yaw));
  return shot;
}

// A one-triangle mesh node.
inline CsgMesh* MakeMeshNode() {
  CtbmlMesh element;
  const double points[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  for (const auto& p : points) {
    CtbmlVertex* v = element.AddVertex();
    v->SetX(p[0]);
    v->SetY(p[1]);
    v->SetZ(p[2]);
  }
  CtbmlFace* face = element.AddFace();
  for (int i = 1; i <= 3; ++i) face->AddVertexIndex(i);
  auto* mesh = new CsgMesh();
  EXPECT_TRUE(mesh->BuildFromMarkup(&element, 0));
  mesh->SetName("Triangle");
  mesh->SetFlag(CtbEntity::kFlagWriteMaterialAndMesh, true);
  return mesh;
}

// The project of the reviewed file: a camera device, three shots, a stitch linking the first two
// both ways and the third to itself, output settings, a hot spot, equalisation tables, markers, a
// locator and a mesh node under a group.
inline void FillProject(CtbDatabase& db, const std::string& folder) {
  auto* locator = new CtbLocator();
  locator->SetName("Corner");
  locator->type = CtbLocator::kTypeP;
  locator->hasPosition = true;
  locator->x = 1.5;
  locator->y = -2;
  locator->z = 3;
  locator->hasColour = true;
  locator->red = 200;
  locator->green = 100;
  locator->blue = 50;
  db.AddLocator(locator, false);

  auto* device = new CtbCameraDevice();
  device->SetName("Camera Device");
  device->SetImageSize(800, 600);
  device->SetFov(CtbCameraDevice::kStatusC, 60.0);
  const int deviceId = db.AddCameraDevice(device, false);

  const char* names[3] = {"a", "b", "c"};
  CtbShot* shots[3];
  int ids[3];
  for (int i = 0; i < 3; ++i) {
    shots[i] = MakeShot(folder, names[i], 0.5 * i);
    shots[i]->GetCamera().SetCameraDeviceId(deviceId);
    ids[i] = db.AddShot(shots[i], false);
  }
  shots[1]->SetViewUp(CtbShot::kTurnedClockwise);

  auto* tables = new CtbIndexTableMap();
  auto* table = new CtbIndexTable(4, true);
  table->entries[3] = 300;  // only its low byte is written
  table->length = 120.5;
  table->referencePoint = {10, 20};
  table->direction = {1, 0};
  table->referenceWidth = 800;
  table->referenceHeight = 600;
  tables->Set(ids[1], table);
  auto* unmeasured = new CtbIndexTable(4, true);  // length -1: not written
  tables->Set(ids[2], unmeasured);
  tables->Set(ids[2] + 1, nullptr);  // a key without a table: skipped
  shots[0]->SetPairEqualizations(tables);
  shots[0]->SetEqualizationFactor(1.25f);

  CtbMarkerDatabase& markers = db.GetMarkerDatabase();
  const int number1 = db.AddMarker(CtbMarker(100, 120, 0.5, 0.25), CtbMarkerDatabase::kSetFull, 0, ids[0]);
  const int number2 = db.AddMarker(CtbMarker(300, 220, 0.75, 0.5), CtbMarkerDatabase::kSetFull, 0, ids[0]);
  markers.SetPair(ids[0], number1, number1);
  (void)number2;

  auto* stitch = new CtbStitch();
  stitch->SetName("Panorama");
  for (int i = 0; i < 3; ++i) stitch->members[ids[i]] = shots[i];
  stitch->links[ids[0]][ids[1]] = true;
  stitch->links[ids[1]][ids[0]] = true;
  stitch->links[ids[2]][ids[2]] = true;
  stitch->ComputeGroups();
  stitch->focal = 700.0;
  stitch->focalState = CtbStitch::kFocalFixed;
  stitch->distortion = -0.05;
  stitch->panoramaCamera = ShotCamera(650.0, 0.25);
  stitch->calibrationValue = 0.5;
  db.AddStitch(stitch, false);

  CtbQuiltorRenderParams& render = db.GetRenderParams();
  render.outputFormat = 1;
  render.imageFileType = 4;
  render.outputFolder = CtbString(folder + "/out/");
  render.outputBaseName = "pano";
  render.width = 4000;
  render.height = 1000;

  auto* hotSpot = new CtbHotSpot();
  hotSpot->SetDescription("a<b&c");
  hotSpot->SetUrl("http://example.org/?a=1&b=\"2\"");
  hotSpot->SetTarget("frame");
  hotSpot->SetTargetKind(CtbHotSpot::kTargetName);
  hotSpot->AppendNode({0, 0, -1});
  hotSpot->AppendNode({0.5, 0, -1});
  hotSpot->AppendNode({0.5, 0.5, -1});
  hotSpot->SetViewLink(true);
  hotSpot->SetViewPan(-12);
  hotSpot->SetViewTilt(5);
  hotSpot->SetViewFov(40);
  db.AddContour(hotSpot, false);

  auto* group = new CsgGroup();
  group->SetName("Scene");
  group->SetFlag(CtbEntity::kFlagWriteMaterialAndMesh, true);
  group->GetTransform().SetTranslation({1, 2, 3});
  db.AddEntity(group, false);
  CsgMesh* mesh = MakeMeshNode();
  db.AddEntity(mesh, false);
  group->AddChild(mesh);
}

// Writes the sample's three 800 x 600 photos into `folder`/images (PNG data under their ".jpg"
// names: the loaders go by content); false when one cannot be written.
inline bool WritePhotos(const std::string& folder) {
  mkdir((folder + "/images").c_str(), 0700);
  CtbImageT<CtbColor> photo(800, 600, true);
  for (const char* name : {"a", "b", "c"}) {
    if (!CtbPNGSaver().Save(&photo, folder + "/images/" + name + ".jpg")) return false;
  }
  return true;
}

// Writes a small picture (PNG data) at the path; false when it cannot be written.
inline bool WritePicture(const std::string& path, int width, int height) {
  CtbImageT<CtbColor> picture(width, height, true);
  return CtbPNGSaver().Save(&picture, path);
}

// The sample project with every other kind of element a project file holds: a world space and a
// calibration manipulator (two reference systems), a coloured and a textured material and one whose
// texture is extracted from shots, a scene camera, a ruler, scene-object properties, a mesh with
// texture coordinates, normals and material groups, contour masks, markers of both levels and of
// all three kinds, a cube shot with markers on its faces, a further stitch camera, a render area,
// a horizon and a gamma cap.
//
// Entities come in the order the reader makes them (world space and materials under their ids,
// then the scene camera, the textures, the scene objects, the ruler), so that the project saved
// again after a load is the same file. Its photos are written by WriteEveryKindPhotos.
inline void FillEveryKind(CtbDatabase& db, const std::string& folder) {
  auto* space = new CsgWorldSpace();
  space->SetName("World");
  space->originLocatorId = MakeElementId(kElementKindLocator, 1);
  space->firstAxisKind = 1;
  space->firstAxisLocatorId = MakeElementId(kElementKindLocator, 2);
  space->secondAxisKind = 3;
  space->secondAxisLocatorId = MakeElementId(kElementKindLocator, 3);
  space->distanceLocatorIdA = MakeElementId(kElementKindLocator, 4);
  space->distanceLocatorIdB = MakeElementId(kElementKindLocator, 5);
  space->SetScale(2.5);
  db.AddEntity(space, false);
  auto* colour = new CsgTexturableColorMaterial();
  colour->SetName("red");
  colour->SetColor(0xC08040);
  colour->SetTransparency(0.25);
  const int colourId = db.AddEntity(colour, false);
  auto* wood = new CsgTexturableColorMaterial();
  wood->SetName("wood");
  db.AddEntity(wood, false);
  auto* painted = new CsgTexturableColorMaterial();
  painted->SetName("painted");
  db.AddEntity(painted, false);

  auto* camera = new CsgCamera();
  camera->SetName("View");
  camera->SetFieldOfView(45);
  camera->GetTransform().SetTranslation({1, 2, 3});
  camera->GetTransform().SetRotation({0.5, 0, 0});
  db.AddEntity(camera, false);

  FillProject(db, folder);
  auto* texture = new CsgFileTexture();
  texture->SetImage(new CtbImageT<CtbColor>(4, 2, true));
  db.AddEntity(texture, false);
  wood->SetTexture(texture);
  auto* extracted = new CsgFileTextureExtracted();
  extracted->SetImage(new CtbImageT<CtbColor>(2, 2, true));
  CtbCollection<CtbShot*> sources;
  sources.Append(db.GetShot(MakeElementId(kElementKindShot, 2)));
  sources.Append(db.GetShot(MakeElementId(kElementKindShot, 1)));
  extracted->SetShots(sources);
  db.AddEntity(extracted, false);
  painted->SetTexture(extracted);

  // The scene group's properties, and a second mesh with the material groups, texture coordinates
  // and normals of a written mesh.
  CsgTransformed* scene = nullptr;
  for (auto e = db.GetEntityIterator(); !e.IsDone(); e.Next())
    if (auto* group = dynamic_cast<CsgGroup*>(e.Current()); group != nullptr && group->GetName() == CtbString("Scene"))
      scene = group;
  EXPECT_NE(scene, nullptr);
  auto* flag = new CtbBoolProperty("visible");
  flag->value = true;
  scene->AddOwned(flag, 1);
  auto* count = new CtbIntProperty("count");
  count->value = -7;
  scene->AddOwned(count, 1);
  auto* weight = new CtbDoubleProperty("weight");
  weight->value = 0.125;
  scene->AddOwned(weight, 1);
  auto* label = new CtbStringProperty("label");
  label->value = "a \"quoted\" <label>";
  scene->AddOwned(label, 1);
  scene->GetTransform().SetScale({1, 2, 1});
  scene->GetTransform().SetRotatePivot({0.5, 0, 0});
  CtbmlMesh element;
  const double corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5}, {0, 1, 0}};
  for (const auto& c : corners) {
    CtbmlVertex* v = element.AddVertex();
    v->SetX(c[0]);
    v->SetY(c[1]);
    v->SetZ(c[2]);
  }
  for (int i = 0; i < 4; ++i) {
    CtbmlTextureCoordinate* tc = element.AddTextureCoordinate();
    tc->SetU(0.25 * i);
    tc->SetV(1 - 0.25 * i);
  }
  const int faces[2][3] = {{3, 1, 2}, {1, 3, 4}};
  for (const auto& f : faces) {
    CtbmlFace* face = element.AddFace();
    for (int k : f) {
      face->AddVertexIndex(k);
      face->AddTextureCoordinateIndex(k);
    }
  }
  CtbmlMaterialGroup* group = element.AddMaterialGroup();
  group->SetMaterialId(static_cast<uint32_t>(ElementSerialOf(colourId)));
  group->AddFaceIndex(2);
  auto* tile = new CsgMesh();
  EXPECT_TRUE(tile->BuildFromMarkup(&element, 0));
  tile->SetName("Tile");
  db.AddEntity(tile, false);
  static_cast<CsgGroup*>(scene)->AddChild(tile);

  auto* ruler = new CsgRuler();
  ruler->SetName("tape");
  ruler->SetPoints(0, 0, 0, 10, 0, 0);
  ruler->GetTransform().SetRotation({0, 0, 0.3});
  ruler->Recenter();
  db.AddEntity(ruler, false);

  const CtbElementId words[6] = {MakeElementId(5, 1), MakeElementId(5, 2), MakeElementId(5, 3),
                                 MakeElementId(5, 4), MakeElementId(5, 5), MakeElementId(5, 6)};
  auto* manip = new CtbMonoCalibrationManip(words);
  manip->SetName("calibration");
  db.AddMonoCalibrationManip(manip, false);

  // Shot a: three pyramid levels, markers of the reduced level (written with its frame count) of
  // all three kinds, and a contour mask.
  CtbShot* a = db.GetShot(MakeElementId(kElementKindShot, 1));
  a->SetLevelCount(3);
  a->SetRowColumn(1, 2);
  a->SetZ(0.5);
  a->SetTfFlag(false);
  CtbMarkerDatabase& markers = db.GetMarkerDatabase();
  const int reduced1 = db.AddMarker(CtbMarker(10, 20, 0.5, 1), CtbMarkerDatabase::kSetReduced, 0, a->id);
  const int reduced2 = db.AddMarker(CtbMarker(30, 40, 0.25, 2), CtbMarkerDatabase::kSetReduced, 0, a->id);
  markers.SetPair2(a->id, reduced2, reduced2);
  (void)reduced1;
  a->CreateMask();
  auto* mask = dynamic_cast<CtbMaskContour*>(a->GetMask());
  EXPECT_NE(mask, nullptr);
  for (const char* name : {"left", "right"}) {
    auto* polygon = new CtbPolygon2D();
    polygon->SetName(name);
    polygon->AppendNode({1, 2});
    polygon->AppendNode({50, 2});
    polygon->AppendNode({25, 40});
    mask->AddContour(polygon, db.AddContour(polygon, false), 0);
  }

  // A cube shot with markers on two of its faces.
  auto* cube = new CtbShot();
  cube->SetName("room");
  cube->OpenImageSequence(CtbString(folder + "/images/room_[flbrud].png"), CtbShot::kCubeFaces, 0, 5, 1);
  cube->SetImageSize(8, 8);
  cube->GetCamera().SetFrame(0, ShotCamera(4.0, 0));
  const int cubeId = db.AddShot(cube, false);
  db.AddMarker(CtbMarker(5, 6, 0, 0), CtbMarkerDatabase::kSetFull, 1, cubeId);
  db.AddMarker(CtbMarker(7, 8, 0, 0), CtbMarkerDatabase::kSetFull, 5, cubeId);

  CtbStitch* stitch = db.GetStitch(kNoElementId);
  stitch->furtherCameras[0] = ShotCamera(640.0, -0.25);
  stitch->extraValue = 2;
  stitch->secondCamera = stitch->panoramaCamera;
  stitch->renderAreaWidth = 300;
  stitch->renderAreaHeight = 200;
  stitch->renderAreaRect[0] = -1.5f;
  stitch->renderAreaRect[1] = 0.25f;
  stitch->renderAreaRect[2] = 1.5f;
  stitch->renderAreaRect[3] = 0.75f;
  stitch->horizonFlag = 1;
  stitch->horizonRotation[0][0] = 0;
  stitch->horizonRotation[0][1] = -1;
  stitch->horizonRotation[1][0] = 1;
  stitch->horizonRotation[1][1] = 0;
  stitch->lastValue = 2;
  stitch->capRatio = 0.5f;
}

// The photos of FillEveryKind: the sample's three and the cube's six faces.
inline bool WriteEveryKindPhotos(const std::string& folder) {
  if (!WritePhotos(folder)) return false;
  for (const char* face : {"f", "l", "b", "r", "u", "d"}) {
    if (!WritePicture(folder + "/images/room_" + face + ".png", 8, 8)) return false;
  }
  return true;
}

}  // namespace sample_project
