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
#include "image/CtbImage.h"
#include "image/CtbPixelTypes.h"
#include "image/io/CtbPngSaver.h"
#include "markup/CtbmlMesh.h"
#include "markup/CtbmlVertex.h"
#include "scene/CsgGroup.h"
#include "scene/CsgMesh.h"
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

// The file without its "MESH" elements: a mesh read back writes its corner loops from another
// corner, so its lists come out rotated (the same faces).
inline std::string WithoutMeshes(std::string text) {
  for (size_t at = text.find("<MESH>"); at != std::string::npos; at = text.find("<MESH>", at)) {
    const size_t end = text.find("</MESH>", at);
    if (end == std::string::npos) break;
    text.erase(at, end + 7 - at);
  }
  return text;
}

}  // namespace sample_project
