// What single database objects become in a saved document: render areas and cap ratios of a stitch,
// the image frames of cube shots and masked shots, the world space.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "database/CtbDatabase.h"
#include "database/CtbMarkerDatabase.h"
#include "database/CtbMask.h"
#include "database/CtbPolygon2D.h"
#include "markup/CtbmlContourMask.h"
#include "markup/CtbmlDocument.h"
#include "markup/CtbmlImagePlane.h"
#include "markup/CtbmlMarker.h"
#include "markup/CtbmlMosaic.h"
#include "markup/CtbmlProject.h"
#include "markup/CtbmlRectangle.h"
#include "markup/CtbmlReferenceSystem.h"
#include "markup/CtbmlShot.h"
#include "markup/CtbmlVertex.h"
#include "project/CtbProjectWriter.h"
#include "scene/CsgGroup.h"
#include "scene/CsgLocator.h"
#include "scene/CsgWorldSpace.h"

namespace {

// Fills a database in memory, has CtbProjectWriter turn it into a markup document and checks the
// elements that come out. The tests need no project file, as they look at the document objects
// directly. Each test adds its objects first and calls Build last, because the document shows the
// database as it was at that call. Build returns a reference into the caller's document, so that
// document must outlive it. It uses EXPECT and not ASSERT because an ASSERT can't return from a
// function that has a result.
const CtbmlProject& Build(CtbDatabase& db, CtbmlDocument& document) {
  std::vector<CtbProjectWriter::TextureSwitch> switches;
  EXPECT_TRUE(CtbProjectWriter::BuildDocument(db, CtbString("/nowhere/p.tbs"), 2, -1, document, switches));
  return *document.GetProject();
}

// Adds a shot with one camera frame and hands back the pointer, so that a test can go on to set
// masks and levels and use the shot's id for its markers.
CtbShot* AddShot(CtbDatabase& db, int planeKind) {
  auto* shot = new CtbShot();
  shot->SetImagePlaneKind(planeKind);
  shot->SetImageSize(640, 480);
  shot->GetCamera().SetFrame(0, CtbCameraParameters());
  db.AddShot(shot, false);
  return shot;
}

struct StitchCase {
  const char* name;
  // Applied to a stitch that would get a render area and two ratios of 1.0, so a row states only
  // what it changes.
  std::function<void(CtbStitch&)> change;
  bool renderArea;
  double gcl;
  double gcu;
};

// GoogleTest finds this overload by itself and prints the name; without it a failing case would be
// shown as raw bytes.
void PrintTo(const StitchCase& c, std::ostream* os) { *os << c.name; }

class StitchSave : public ::testing::TestWithParam<StitchCase> {};

TEST_P(StitchSave, WritesTheRenderAreaAndCapRatioItHolds) {
  CtbDatabase db(true);
  auto* stitch = new CtbStitch();
  stitch->panoramaCamera.focal = 900;
  // A turn about the y axis with cosine 0.6 and sine 0.8; 0.36 + 0.64 = 1 keeps it a true
  // rotation.
  stitch->panoramaCamera.rotation = CtbMatrix33(0.6, 0, 0.8, 0, 1, 0, -0.8, 0, 0.6);
  // Copied only after focal and rotation are set, so that the two cameras agree to the last bit,
  // as the render area requires.
  stitch->secondCamera = stitch->panoramaCamera;
  stitch->secondCamera.distortion = 0.1;  // not compared
  // With 2 the area is written with the projection "cyl"; the NoArea row sets 0 and gets no area.
  stitch->extraValue = 2;
  stitch->renderAreaWidth = 3000;
  stitch->renderAreaHeight = 1000;
  // The four entries are left, top, right and bottom, in that order.
  stitch->renderAreaRect[0] = 10;
  stitch->renderAreaRect[1] = 20;
  stitch->renderAreaRect[2] = 2990;
  stitch->renderAreaRect[3] = 980;
  // Has to come after the defaults, which would otherwise overwrite the change, and before the
  // stitch is written.
  GetParam().change(*stitch);
  db.AddStitch(stitch, false);
  CtbmlDocument document;
  const CtbmlMosaic* mosaic = Build(db, document).GetMosaic();
  ASSERT_NE(mosaic, nullptr);
  const CtbmlRenderArea* area = mosaic->GetRenderArea();
  // Checks presence first, so the rows that expect no area skip the block below and go on to the
  // ratios.
  ASSERT_EQ(area != nullptr, GetParam().renderArea);
  if (area != nullptr) {
    EXPECT_EQ(area->GetWidth(), 3000);
    EXPECT_EQ(area->GetHeight(), 1000);
    EXPECT_EQ(CtbmlRenderArea::ProjectionToString(area->GetProjection()), "cyl");
    ASSERT_NE(area->GetRectangle(), nullptr);
    EXPECT_EQ(area->GetRectangle()->GetLeft(), 10);
    EXPECT_EQ(area->GetRectangle()->GetTop(), 20);
    EXPECT_EQ(area->GetRectangle()->GetRight(), 2990);
    EXPECT_EQ(area->GetRectangle()->GetBottom(), 980);
  }
  EXPECT_FLOAT_EQ(mosaic->GetGcl(), GetParam().gcl);
  EXPECT_FLOAT_EQ(mosaic->GetGcu(), GetParam().gcu);
}

// nextafter moves -0.8 to the next double towards zero, and that alone removes the area, so
// rotations are compared without a tolerance. One capRatio serves both ends: lastValue 1 writes it
// as the lower ratio and 2 as the upper, while the other stays at 1.0.
INSTANTIATE_TEST_SUITE_P(
    Stitches, StitchSave,
    ::testing::Values(
        StitchCase{"AreaOfTheReferenceCamera", [](CtbStitch&) {}, true, 1.0, 1.0},
        StitchCase{"NoArea", [](CtbStitch& s) { s.extraValue = 0; }, false, 1.0, 1.0},
        StitchCase{"RotationOffByTheLastBit",
                   [](CtbStitch& s) { s.secondCamera.rotation(2, 0) = std::nextafter(-0.8, 0.0); }, false, 1.0,
                   1.0},
        StitchCase{"OtherFocal", [](CtbStitch& s) { s.secondCamera.focal = 901; }, false, 1.0, 1.0},
        StitchCase{"LowerCap",
                   [](CtbStitch& s) {
                     s.lastValue = 1;
                     s.capRatio = 0.75f;
                   },
                   true, 0.75, 1.0},
        StitchCase{"UpperCap",
                   [](CtbStitch& s) {
                     s.lastValue = 2;
                     s.capRatio = 0.875f;
                   },
                   true, 1.0, 0.875}),
    [](const ::testing::TestParamInfo<StitchCase>& info) { return std::string(info.param.name); });

TEST(ShotSave, ACubeShotWritesTheMaskFrameAndOneFrameForEachFaceWithMarkers) {
  CtbDatabase db(true);
  CtbShot* shot = AddShot(db, CtbShot::kCubeFaces);
  shot->SetFrameRange(0, 5, 1);
  shot->SetLevelCount(4);
  auto* mask = new CtbMaskContour(640, 480, 8);
  auto* polygon = new CtbPolygon2D();
  polygon->SetName("sky");
  polygon->AppendNode({1, 2});
  polygon->AppendNode({30, 2});
  polygon->AppendNode({30, 40});
  const int contourId = db.AddContour(polygon, false);
  mask->AddContour(polygon, contourId, 0);
  mask->AddContour(nullptr, contourId + 1, 0);  // an empty entry is passed over
  shot->SetMask(mask);
  // For a cube shot the third argument is the face: 0, 2 and 5 have markers, the other three have
  // none.
  db.AddMarker(CtbMarker(5, 6), CtbMarkerDatabase::kSetReduced, 0, shot->id);
  db.AddMarker(CtbMarker(7, 8), CtbMarkerDatabase::kSetFull, 2, shot->id);
  db.AddMarker(CtbMarker(9, 10), CtbMarkerDatabase::kSetFull, 5, shot->id);

  CtbmlDocument document;
  const CtbmlImagePlane* plane = Build(db, document).GetShot(0)->GetImagePlane();
  // Three frames and not four, because the mask and the marker of face 0 share the first one;
  // faces 2 and 5 get one each.
  ASSERT_EQ(plane->GetImageFrameCount(), 3);
  const CtbmlImageFrame* first = plane->GetImageFrame(0);
  EXPECT_EQ(CtbmlImageFrame::FaceToString(first->GetFace()), "na");
  EXPECT_EQ(first->GetRl(), 3);  // the frame count (the pyramid levels) less one, not the six faces
  // The mask was given two entries, but the one with a null polygon leaves no contour behind.
  ASSERT_EQ(first->GetContourMaskCount(), 1);
  const CtbmlContourMask* contour = first->GetContourMask(0);
  EXPECT_EQ(CtbmlContourMask::TypeToString(contour->GetType()), "p2d");
  EXPECT_EQ(contour->GetName(), "sky");
  ASSERT_EQ(contour->GetVertexCount(), 3);
  EXPECT_EQ(contour->GetVertex(2)->GetY(), 40);
  EXPECT_EQ(first->GetMarkerCount(), 1);
  EXPECT_EQ(CtbmlImageFrame::FaceToString(plane->GetImageFrame(1)->GetFace()), "b");
  EXPECT_EQ(CtbmlImageFrame::FaceToString(plane->GetImageFrame(2)->GetFace()), "d");
  EXPECT_EQ(plane->GetImageFrame(2)->GetMarkerCount(), 1);
  // The x of 9 identifies the marker that was added for face 5.
  EXPECT_EQ(plane->GetImageFrame(2)->GetMarker(0)->GetX(), 9);
}

TEST(ShotSave, AMarkerInBothRangesIsOfTheSecond) {
  CtbDatabase db(true);
  CtbShot* shot = AddShot(db, CtbShot::kPlane);
  const int number = db.AddMarker(CtbMarker(1, 2), CtbMarkerDatabase::kSetFull, 0, shot->id);
  // Both calls name the same single marker as start and end, so the two ranges overlap in it and
  // the writer has to choose one kind.
  db.GetMarkerDatabase().SetPair(shot->id, number, number);
  db.GetMarkerDatabase().SetPair2(shot->id, number, number);
  CtbmlDocument document;
  const CtbmlImagePlane* plane = Build(db, document).GetShot(0)->GetImagePlane();
  ASSERT_EQ(plane->GetImageFrameCount(), 1);
  EXPECT_EQ(CtbmlMarker::KindToString(plane->GetImageFrame(0)->GetMarker(0)->GetKind()), "f");
}

TEST(WorldSpaceSave, ReferencesNameTheLocatorsTheSceneLocatorsStandFor) {
  CtbDatabase db(true);
  int sceneLocators[5];
  for (int i = 0; i < 5; ++i) {
    auto* locator = new CsgLocator(&db);
    // The reference id joins the locator kind with a number from 10 to 14. AddEntity returns a
    // separate id for the scene object, and the world space below refers to that one.
    locator->SetReferenceId(MakeElementId(kElementKindLocator, 10 + i));
    sceneLocators[i] = db.AddEntity(locator, false);
  }
  auto* space = new CsgWorldSpace();
  space->SetName("World");
  space->originLocatorId = sceneLocators[0];
  space->firstAxisLocatorId = sceneLocators[1];
  space->firstAxisKind = 1;
  space->secondAxisLocatorId = sceneLocators[2];
  space->secondAxisKind = 7;  // any kind but 1 and 2 is written as z
  space->distanceLocatorIdA = sceneLocators[3];
  space->distanceLocatorIdB = sceneLocators[4];
  space->SetScale(2.5);
  const int spaceId = db.AddEntity(space, false);

  CtbmlDocument document;
  const CtbmlProject& project = Build(db, document);
  ASSERT_EQ(project.GetReferenceSystemCount(), 1);
  EXPECT_EQ(project.GetWrs(), spaceId);
  const CtbmlReferenceSystem* system = project.GetReferenceSystem(0);
  EXPECT_EQ(system->GetName(), "World");
  // The writer goes from the scene locator's id to its reference id and writes only the number:
  // entity 0 of the array gives 10, and entity 4 gives 14 for the far end of the distance.
  EXPECT_EQ(system->GetOriginLocatorId(), 10);
  ASSERT_EQ(system->GetReferenceAxisCount(), 2);
  EXPECT_EQ(system->GetReferenceAxis(0)->GetAxis(), 1);
  EXPECT_EQ(system->GetReferenceAxis(0)->GetLocator1Id(), 11);
  EXPECT_EQ(system->GetReferenceAxis(1)->GetAxis(), 3);
  ASSERT_NE(system->GetReferenceDistance(), nullptr);
  // The scale of the world space is written as the distance between the two locators.
  EXPECT_EQ(system->GetReferenceDistance()->GetDistance(), 2.5);
  EXPECT_EQ(system->GetReferenceDistance()->GetLocator2Id(), 14);
}

TEST(WorldSpaceSave, DatabaseLocatorsAreWrittenAsTheyAreAndOtherReferencesStopTheElement) {
  CtbDatabase db(true);
  auto* locator = new CsgLocator(&db);
  locator->SetReferenceId(MakeElementId(kElementKindLocator, 3));
  const int origin = db.AddEntity(locator, false);
  const int group = db.AddEntity(new CsgGroup(), false);
  auto* space = new CsgWorldSpace();
  // This reference goes through a scene locator and so comes out as 3, unlike the next one, which
  // is a database id already.
  space->originLocatorId = origin;
  // A database locator id, as a world space read from a file holds them.
  space->firstAxisLocatorId = MakeElementId(kElementKindLocator, 40);
  space->firstAxisKind = 1;
  space->secondAxisLocatorId = group;  // an entity that is no locator
  space->secondAxisKind = 2;
  space->distanceLocatorIdA = MakeElementId(kElementKindLocator, 42);
  space->distanceLocatorIdB = MakeElementId(kElementKindLocator, 43);
  db.AddEntity(space, false);
  CtbmlDocument document;
  const CtbmlReferenceSystem* system = Build(db, document).GetReferenceSystem(0);
  EXPECT_EQ(system->GetOriginLocatorId(), 3);
  ASSERT_EQ(system->GetReferenceAxisCount(), 1);
  // No locator 40 was added to the database, so the number comes from the id itself and not from a
  // lookup.
  EXPECT_EQ(system->GetReferenceAxis(0)->GetLocator1Id(), 40);
  // The distance ids have the same form as the first axis's id, which was written. They are
  // missing because the group at the second axis ended the element, and what was written before it
  // stays.
  EXPECT_EQ(system->GetReferenceDistance(), nullptr);
}

}  // namespace
