// The application kernel's supply of shot images and soft masks to the stitching computations.
#include <functional>
#include <memory>

#include "app/kernel/CqlkKernel.h"
#include "core/CtbCacheManager.h"
#include "database/CtbMask.h"
#include "database/CtbPolygon2D.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "tests/app/AppTestSupport.h"

namespace {

using apptest::AppTest;

// Gives each test a kernel with a fresh project. The kernel refers to preferences held by the base
// class, which are built before it and destroyed after it.
class ApplicationKernelTest : public AppTest {
 protected:
  ApplicationKernelTest() : kernel(preferences) { kernel.NewProject(); }

  // Loads one patterned photograph and answers its shot id. The id is the first key in the
  // database, which is the new shot only because each test loads once into an empty project. The
  // reduce setting is made before loading.
  int Load(int width, int height, bool reduce) {
    kernel.SetReduceWorkingSize(reduce);
    kernel.LoadImages({CtbString(Photo("p.ppm", width, height))}, 0, false);
    return kernel.GetDatabase()->GetShotIterator().GetKey();
  }

  CtbCacheManager& Cache() { return CtbCacheManager::Global(); }

  CqlkKernel kernel;
};

// With reduction off, the kernel hands out the very object the shot holds, so pointers are
// compared and the prepared count stays 0. The image is still locked in the cache until its
// release.
TEST_F(ApplicationKernelTest, WithoutPreparationTheShotsOwnFrameIsHandedOut) {
  const int id = Load(64, 48, false);
  EXPECT_FALSE(kernel.NeedsPreparedImages());
  CtbImage* image = kernel.AcquireShotImage(id, 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image, kernel.GetDatabase()->GetShot(id)->GetImage(-1));
  EXPECT_EQ(kernel.GetPreparedImageCount(), 0u);
  EXPECT_TRUE(Cache().IsLocked(Cache().FindId(image)));
  kernel.ReleaseShotImage(image);
  EXPECT_FALSE(Cache().IsLocked(Cache().FindId(image)));
}

struct HandedOutCase {
  int width, height;
};

class WorkingSizeImages : public ApplicationKernelTest, public testing::WithParamInterface<HandedOutCase> {};

// 640 x 480 is 307200 pixels. Both sizes are 4:3, so they reach it exactly: 1280 x 960 by a factor
// of 0.5 and 320 x 240 by a factor of 2, which shows that small images are enlarged as well.
TEST_P(WorkingSizeImages, AreHandedOutAtVgaArea) {
  const int id = Load(GetParam().width, GetParam().height, true);
  CtbImage* image = kernel.AcquireShotImage(id, 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 640);
  EXPECT_EQ(image->GetHeight(), 480);
  EXPECT_EQ(kernel.GetPreparedImageCount(), 1u);
  kernel.ReleaseShotImage(image);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WorkingSizeImages, testing::Values(HandedOutCase{1280, 960}, HandedOutCase{320, 240}),
                         [](const testing::TestParamInfo<HandedOutCase>& info) {
                           // Test names may hold only letters, digits and underscores, hence the
                           // "x" between the sizes, as in 1280x960.
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_F(ApplicationKernelTest, EachAcquisitionLocksOnceAndNeedsItsOwnRelease) {
  const int id = Load(320, 240, true);
  CtbImage* first = kernel.AcquireShotImage(id, 0);
  CtbImage* second = kernel.AcquireShotImage(id, 0);
  ASSERT_EQ(first, second);
  // Taken while the image is locked, so the later checks can ask about the entry by id.
  const int cacheId = Cache().FindId(first);
  kernel.ReleaseShotImage(first);
  EXPECT_TRUE(Cache().IsLocked(cacheId));
  // Still locked: a flush keeps it.
  Cache().Flush();
  EXPECT_EQ(Cache().FindId(first), cacheId);
  kernel.ReleaseShotImage(second);
  EXPECT_FALSE(Cache().IsLocked(cacheId));
  // A release of an image no longer locked changes nothing.
  kernel.ReleaseShotImage(second);
  EXPECT_FALSE(Cache().IsLocked(cacheId));
}

// Once released, a prepared image may be evicted by a flush, and the kernel must notice this
// instead of handing out its old pointer. The first pointer may dangle after the flush, so the
// second image is judged by its width and not compared with it.
TEST_F(ApplicationKernelTest, EvictedPreparedImageIsMadeAgain) {
  const int id = Load(320, 240, true);
  CtbImage* image = kernel.AcquireShotImage(id, 0);
  kernel.ReleaseShotImage(image);
  Cache().Flush();
  EXPECT_FALSE(kernel.IsShotImageReady(id, 0));
  CtbImage* again = kernel.AcquireShotImage(id, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetWidth(), 640);
  EXPECT_TRUE(kernel.IsShotImageReady(id, 0));
  kernel.ReleaseShotImage(again);
}

// Flushing the kernel empties its own record of prepared images, while the lock keeps the acquired
// object in the cache. Reading the width afterwards relies on that object still being alive.
TEST_F(ApplicationKernelTest, FlushKeepsAnAcquiredImageAliveAndEmptiesTheMaps) {
  const int id = Load(320, 240, true);
  CtbImage* image = kernel.AcquireShotImage(id, 0);
  const int cacheId = Cache().FindId(image);
  kernel.FlushImageCache();
  EXPECT_EQ(kernel.GetPreparedImageCount(), 0u);
  EXPECT_EQ(Cache().FindId(image), cacheId);
  EXPECT_EQ(image->GetWidth(), 640);
  kernel.ReleaseShotImage(image);
  Cache().Flush();
  // Looked up by id, because the image pointer may no longer be valid once the unlocked entry has
  // been flushed.
  EXPECT_EQ(Cache().GetObject(cacheId), nullptr);
}

TEST_F(ApplicationKernelTest, UnknownShotOrMissingImageGivesNull) {
  EXPECT_EQ(kernel.AcquireShotImage(12345, 0), nullptr);
  EXPECT_EQ(kernel.AcquireShotMask(12345, 0), nullptr);
  EXPECT_EQ(kernel.GetShotImage(12345, 10, 10), nullptr);
  // A shot whose image sequence is gone.
  auto* shot = new CtbShot();
  // The shot has a size but no image, so a null answer below comes from the missing picture and
  // not from an empty size.
  shot->SetImageSize(64, 48);
  const int id = kernel.GetDatabase()->AddShot(shot, false);
  shot->id = id;
  // Both routes are tried: the one that prepares a resized image and the one that hands out the
  // shot's own frame.
  kernel.SetReduceWorkingSize(true);
  EXPECT_EQ(kernel.AcquireShotImage(id, 0), nullptr);
  kernel.SetReduceWorkingSize(false);
  EXPECT_EQ(kernel.AcquireShotImage(id, 0), nullptr);
}

// 400 x 300 is 4:3 and 100 x 50 is 2:1, so the asked size is met exactly without keeping the
// proportions. The caller owns this image and deletes it, unlike acquired images, which are
// released.
TEST_F(ApplicationKernelTest, ShotImageIsMadeAtTheAskedSize) {
  const int id = Load(400, 300, false);
  std::unique_ptr<CtbImage> image(kernel.GetShotImage(id, 100, 50));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 100);
  EXPECT_EQ(image->GetHeight(), 50);
}

TEST_F(ApplicationKernelTest, SoftMaskIsCachedUntilItsContoursChange) {
  const int id = Load(64, 48, false);
  CtbShot* shot = kernel.GetDatabase()->GetShot(id);
  EXPECT_EQ(kernel.AcquireShotMask(id, 0), nullptr);  // an empty mask gives none
  auto* square = new CtbPolygon2D();
  CtbPolygon2D::Iterator end;
  square->GetNodesIterator(end);
  for (const CtbVect2<double>& p : {CtbVect2<double>(10, 10), CtbVect2<double>(40, 10), CtbVect2<double>(40, 30),
                                    CtbVect2<double>(10, 30)}) {
    // A new iterator is walked to the end for each corner, so the corners are added in the order
    // listed and form a simple outline.
    CtbPolygon2D::Iterator at;
    square->GetNodesIterator(at);
    while (!at.IsDone()) at.Next();
    square->InsertNode(at, p);
  }
  // The selection matters later: forgetting masks below acts on the selected shots.
  kernel.GetDatabase()->Select(id);
  ASSERT_GE(kernel.PostCreateContour(id, 0, square), 0);
  ASSERT_FALSE(shot->IsMaskEmptyAt(0));
  CtbImage* mask = kernel.AcquireShotMask(id, 0);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->GetPixelType(), kPixelGray8);
  // A second acquisition answers the same object, so the mask was not built again. It takes its
  // own lock, hence the two releases that follow.
  EXPECT_EQ(kernel.AcquireShotMask(id, 0), mask);
  kernel.ReleaseShotMask(mask);
  kernel.ReleaseShotMask(mask);
  EXPECT_EQ(kernel.GetSoftMaskCount(), 1u);
  kernel.ForgetSelectedShotMasks();
  EXPECT_EQ(kernel.GetSoftMaskCount(), 0u);
}

// Each edit of a mask contour, at each step of a drag, makes the soft mask built from the old
// contour stale: the next acquisition builds it again.
struct ContourEdit {
  // Also used as the test's name suffix, so it must be letters, digits or underscores and unique
  // in the table.
  const char* name;
  std::function<void(CqlkKernel&, int contourId)> edit;
};

class ContourEdits : public ApplicationKernelTest, public testing::WithParamInterface<ContourEdit> {};

// Builds a mask, applies one edit and expects the cached mask to be gone, then expects a new one
// to be built. The new pointer is not compared with the old, since a freed address may be used
// again.
TEST_P(ContourEdits, ForgetTheSoftMask) {
  const int id = Load(64, 48, false);
  CtbShot* shot = kernel.GetDatabase()->GetShot(id);
  auto* square = new CtbPolygon2D();
  for (const CtbVect2<double>& p : {CtbVect2<double>(10, 10), CtbVect2<double>(40, 10), CtbVect2<double>(40, 30),
                                    CtbVect2<double>(10, 30)}) {
    CtbPolygon2D::Iterator at;
    square->GetNodesIterator(at);
    while (!at.IsDone()) at.Next();
    square->InsertNode(at, p);
  }
  kernel.GetDatabase()->Select(id);
  ASSERT_GE(kernel.PostCreateContour(id, 0, square), 0);
  const auto* mask = dynamic_cast<const CtbMaskContour*>(shot->GetMask());
  ASSERT_NE(mask, nullptr);
  ASSERT_EQ(mask->GetFrameMap().count(0), 1u);
  // Frame 0 maps to its contours keyed by id, and the square is the only one, so the first key is
  // its id.
  const int contourId = mask->GetFrameMap().at(0).begin()->first;
  CtbImage* before = kernel.AcquireShotMask(id, 0);
  ASSERT_NE(before, nullptr);
  kernel.ReleaseShotMask(before);
  // A released mask stays counted, so the drop to 0 after the edit can only come from the edit.
  ASSERT_EQ(kernel.GetSoftMaskCount(), 1u);
  GetParam().edit(kernel, contourId);
  EXPECT_EQ(kernel.GetSoftMaskCount(), 0u);
  CtbImage* after = kernel.AcquireShotMask(id, 0);
  ASSERT_NE(after, nullptr);
  kernel.ReleaseShotMask(after);
}

// The iterator is not advanced, so it stands at the first node, the corner (10, 10).
CtbPolygon2D::Iterator FirstNode(CqlkKernel& kernel, int contourId) {
  CtbPolygon2D::Iterator at;
  kernel.CshotKernel::FindContour(contourId)->GetNodesIterator(at);
  return at;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContourEdits,
    testing::Values(ContourEdit{"MoveContoursStep",
                                [](CqlkKernel& k, int c) {
                                  // The drag is left open on purpose: the mask must be forgotten
                                  // at a step, without waiting for the end.
                                  k.CshotKernel::PostMoveContours({c});
                                  k.CshotKernel::ContinueMoveContours(3, 2);
                                }},
                    ContourEdit{"MoveContoursEnd",
                                [](CqlkKernel& k, int c) {
                                  k.CshotKernel::PostMoveContours({c});
                                  k.CshotKernel::ContinueMoveContours(3, 2);
                                  // Builds the mask again in the middle of the drag. Without this
                                  // the count would already be 0 from the first step, and the
                                  // later step and the end would prove nothing. The edit receives
                                  // only the contour id, so the shot is found as the project's
                                  // single one.
                                  CtbImage* mask = k.AcquireShotMask(k.GetDatabase()->GetShotIterator().GetKey(), 0);
                                  k.ReleaseShotMask(mask);
                                  k.CshotKernel::ContinueMoveContours(1, 1);
                                  k.CshotKernel::EndMoveContours();
                                }},
                    ContourEdit{"MoveNodesStep",
                                [](CqlkKernel& k, int c) {
                                  k.CshotKernel::PostMoveContourNodes(c, {0, 1});
                                  k.CshotKernel::ContinueMoveContourNodes(4, 0);
                                }},
                    ContourEdit{"MoveNodesEnd",
                                [](CqlkKernel& k, int c) {
                                  k.CshotKernel::PostMoveContourNodes(c, {2});
                                  k.CshotKernel::ContinueMoveContourNodes(0, 5);
                                  k.CshotKernel::EndMoveContourNodes();
                                }},
                    ContourEdit{"AddNode",
                                [](CqlkKernel& k, int c) {
                                  // The point (5, 20) lies outside the square's left side, x = 10,
                                  // halfway between its corners at y = 10 and y = 30, so the
                                  // outline really changes.
                                  k.CshotKernel::PostAddContourNode(c, FirstNode(k, c), CtbVect2<double>(5, 20));
                                }},
                    ContourEdit{"DeleteNode",
                                [](CqlkKernel& k, int c) {
                                  // Removing one of four corners leaves a triangle of area 300,
                                  // half of the 30 x 20 square, so there is still a contour to
                                  // build the second mask from.
                                  k.CshotKernel::PostDeleteContourNodes(c, {FirstNode(k, c)});
                                }}),
    [](const testing::TestParamInfo<ContourEdit>& info) { return std::string(info.param.name); });

}  // namespace
