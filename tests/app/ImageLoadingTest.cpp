// Loading photographs as shots: working sizes, the size and depth rules, the film back and focal of
// the first photograph, one undoable group per load, and cancellation.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>
#include <utility>
#include <vector>
#include <random>
#include <string>

#include "app/kernel/CqlkKernel.h"
#include "core/CtbPath.h"
#include "database/CtbCameraDevice.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "image/io/CtbJpegSaver.h"
#include "kernel/CtbProgressKernel.h"
#include "platform/PlatText.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ThreadReads.h"

namespace {

using apptest::AppTest;

// One row of the table: a photograph's own size and the working size expected for it. The expected
// numbers match a scale of sqrt(640 * 480 / (width * height)) with the fractions dropped: 3000 by
// 2000 scales by 0.2263 to 678.8 by 452.5, listed as 678 by 452.
struct WorkingSizeCase {
  int width, height, workingWidth, workingHeight;
};

class WorkingSizeTable : public testing::TestWithParam<WorkingSizeCase> {};

// The rows cover reduction, enlargement (320 by 240 doubles to 640 by 480), a size that stays as
// it is, and a portrait that mirrors its landscape twin. Both results start at 0, so a call that
// sets neither fails.
TEST_P(WorkingSizeTable, BringsEveryPhotographToAboutVgaArea) {
  const WorkingSizeCase c = GetParam();
  int w = 0, h = 0;
  CqlkQuiltorKernel::WorkingSize(c.width, c.height, w, h);
  EXPECT_EQ(w, c.workingWidth);
  EXPECT_EQ(h, c.workingHeight);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WorkingSizeTable,
                         testing::Values(WorkingSizeCase{3000, 2000, 678, 452}, WorkingSizeCase{4000, 3000, 640, 480},
                                         WorkingSizeCase{320, 240, 640, 480}, WorkingSizeCase{640, 480, 640, 480},
                                         WorkingSizeCase{2000, 3000, 452, 678},
                                         WorkingSizeCase{1200, 800, 678, 452}),
                         [](const testing::TestParamInfo<WorkingSizeCase>& info) {
                           // The size becomes part of the test's name, as in 3000x2000. GoogleTest
                           // requires these names to be unique, so two rows may not share the same
                           // photograph size.
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// Stops the load at the n-th continue question.
class StopAt : public CtbSubscriber {
 public:
  // n counts from 1. The object must be alive during the load, so a test declares it before
  // calling the kernel.
  explicit StopAt(int n) : n_(n) { Subscribe(kCtbProgressDomain, 0); }
  void Notify(CtbNotifier* notifier) override {
    // The counter goes up before the comparison, so only the n-th notice is answered with a stop
    // and later ones are left as they come. The cast is unchecked and relies on the progress
    // domain carrying CtbProgressNotifier objects.
    if (++asked_ == n_) static_cast<CtbProgressNotifier*>(notifier)->m_continue = false;
  }

 private:
  int n_;
  int asked_ = 0;
};

// Gives each test a kernel with a new project, reduction to the working size switched on and room
// for ten undo groups. A test that wants photographs at their own size switches reduction off
// before it loads.
class ImageLoadingTest : public AppTest {
 protected:
  ImageLoadingTest() : kernel(preferences) {
    kernel.NewProject();
    kernel.SetReduceWorkingSize(true);
    kernel.SetUndoLimit(10);
  }

  // Takes the last of the names as the newest group, and gives an empty string when there is
  // nothing to undo.
  std::string LastUndoName() {
    std::vector<CtbString> names;
    kernel.GetActionManager().GetUndoNames(names, 0);
    return names.empty() ? std::string() : names.back().ToStdString();
  }

  int ShotCount() { return kernel.GetDatabase()->GetShotIterator().Count(); }
  // Does not ask whether the iterator is already done, so it is meant for use after a load that
  // took at least one photograph.
  CtbShot* FirstShot() { return kernel.GetDatabase()->GetShotIterator().Current(); }

  CqlkKernel kernel;
};

// The expected values follow from the working size, not from the 1200 by 800 of the file: the
// principal point is the middle of 678 by 452, the film back height is 36 * 452 / 678 = 24, and a
// 40 mm lens on 36 mm of film gives a focal length of 678 / 36 * 40 = 753.33 pixels.
TEST_F(ImageLoadingTest, FirstPhotographSetsWorkingSizeFilmBackAndStitchFocal) {
  kernel.LoadImages({CtbString(Photo("wide.ppm", 1200, 800))}, 0, false);
  ASSERT_EQ(ShotCount(), 1);
  CtbShot* shot = FirstShot();
  EXPECT_EQ(shot->GetWidth(), 678);
  EXPECT_EQ(shot->GetHeight(), 452);
  const CtbVect2<double> principal = shot->GetCamera().GetFirstPrincipalPoint();
  EXPECT_DOUBLE_EQ(principal.x, 339.0);
  EXPECT_DOUBLE_EQ(principal.y, 226.0);
  CtbCameraDevice* device = kernel.GetSelectedCameraDevice();
  ASSERT_NE(device, nullptr);
  EXPECT_DOUBLE_EQ(device->GetFilmbackWidth(), 36.0);
  EXPECT_NEAR(device->GetFilmbackHeight(), 36.0 * 452 / 678, 1e-12);
  EXPECT_NEAR(kernel.GetSelectedStitch()->focal, 678 / 36.0 * 40, 1e-9);
  EXPECT_NEAR(shot->GetCamera().GetFirstFocal(), 753.333333, 1e-5);
  EXPECT_FLOAT_EQ(shot->GetEqualizationFactor(), 0.7f);
  EXPECT_EQ(shot->GetCamera().GetCameraDeviceId(), kernel.GetSelectedCameraDeviceId());
  // The group is labelled with the file's name.
  EXPECT_EQ(LastUndoName(), "Load shot wide.ppm");
}

// The long side of the film back follows the long side of the photograph: the height gets the 36
// and the width the 24.
TEST_F(ImageLoadingTest, PortraitFirstPhotographTurnsTheFilmBack) {
  kernel.LoadImages({CtbString(Photo("tall.ppm", 400, 600))}, 0, false);
  CtbCameraDevice* device = kernel.GetSelectedCameraDevice();
  EXPECT_DOUBLE_EQ(device->GetFilmbackWidth(), 24.0);
  EXPECT_DOUBLE_EQ(device->GetFilmbackHeight(), 36.0);
}

// With reduction on, 300 by 200 would be enlarged to 678 by 452, so keeping the size shows that
// the setting works for small photographs too.
TEST_F(ImageLoadingTest, WithoutReductionShotsKeepTheirSize) {
  kernel.SetReduceWorkingSize(false);
  kernel.LoadImages({CtbString(Photo("a.ppm", 300, 200))}, 0, false);
  EXPECT_EQ(FirstShot()->GetWidth(), 300);
  EXPECT_EQ(FirstShot()->GetHeight(), 200);
}

TEST_F(ImageLoadingTest, ShotsOfAnotherSizeAreSkippedWithOneWarning) {
  // The heights are all 240, so a difference in width alone must be enough to leave a photograph
  // out.
  const std::list<CtbString> files{CtbString(Photo("a.ppm", 320, 240)), CtbString(Photo("b.ppm", 300, 240)),
                                   CtbString(Photo("c.ppm", 320, 240)), CtbString(Photo("d.ppm", 200, 240))};
  kernel.LoadImages(files, 0, false);
  EXPECT_EQ(ShotCount(), 2);
  const std::vector<std::string> prompts = listener.Texts(kCtbMessagePromptDomain);
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0], "Warning : only images of the same size will be loaded\nb.ppm\nd.ppm");
  // The label counts the files given, not the two shots taken.
  EXPECT_EQ(LastUndoName(), "Load 4 shots");
  // A single undo step must remove both shots, as they were loaded by one call.
  kernel.UndoGroups(1);
  EXPECT_EQ(ShotCount(), 0);
}

// The size most of the photos loaded together share is kept (the first one's on a tie), whatever
// size comes first; photos already in the project keep theirs. The warning names the files left out.
struct KeptSizeCase {
  const char* name;
  std::vector<std::pair<int, int>> loaded;  // before, each its own load
  std::vector<std::pair<int, int>> given;   // then loaded together, named p0, p1, ... in order
  const char* kept;                         // the files of the load taken, in order
  const char* leftOut;                      // their names, one a line under the warning
};

// GoogleTest finds this overload by the argument's type and prints the case's name in its messages
// in place of a raw dump of the struct.
void PrintTo(const KeptSizeCase& c, std::ostream* os) { *os << c.name; }

class KeptSizeTable : public ImageLoadingTest, public testing::WithParamInterface<KeptSizeCase> {};

TEST_P(KeptSizeTable, KeepsTheSizeMostPhotosShareAndNamesTheOthers) {
  const KeptSizeCase& c = GetParam();
  // The case's name also picks the file format: one containing "Jpeg" has its photographs written
  // as JPEG, the others as PPM. Renaming a case can therefore change what it tests.
  const bool jpeg = std::string(c.name).find("Jpeg") != std::string::npos;
  const auto file = [&](const std::string& stem, std::pair<int, int> size) {
    const std::string name = stem + (jpeg ? ".jpg" : ".ppm");
    if (!jpeg) return Photo(name, size.first, size.second);
    CtbImageT<CtbColor> image(size.first, size.second, true);
    for (int y = 0; y < size.second; ++y)
      for (int x = 0; x < size.first; ++x) image.Row(y)[x] = CtbColor(uint8_t(x * 5), uint8_t(y * 3), uint8_t(x ^ y));
    // An ASSERT macro cannot be used here, because it returns without a value and this lambda
    // returns a path.
    EXPECT_TRUE(CtbJPGSaver(90).Save(&image, folder.File(name)));
    return folder.File(name);
  };
  for (size_t k = 0; k < c.loaded.size(); ++k)
    kernel.LoadImages({CtbString(file("before" + std::to_string(k), c.loaded[k]))}, 0, false);
  // Shots present before the load under test; they are left out of the comparison below.
  const int before = ShotCount();
  std::list<CtbString> files;
  for (size_t k = 0; k < c.given.size(); ++k) files.push_back(CtbString(file("p" + std::to_string(k), c.given[k])));
  kernel.LoadImages(files, 0, false);
  std::string kept;
  std::vector<std::pair<std::string, int>> shots;
  for (CtbMapIterator<CtbShot*> it = kernel.GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next())
    shots.emplace_back(CtbPath::GetFileName(it.Current()->GetImageFile()).ToStdString(), it.GetKey());
  // Sorting by key puts the shots in loading order, provided that later shots get larger keys.
  // Skipping the first "before" entries then relies on this order.
  std::sort(shots.begin(), shots.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  for (size_t k = size_t(before); k < shots.size(); ++k) kept += (kept.empty() ? "" : " ") + shots[k].first;
  EXPECT_EQ(kept, c.kept);
  // This collects the prompts of the whole test, so the earlier single loads must have given none.
  const std::vector<std::string> prompts = listener.Texts(kCtbMessagePromptDomain);
  if (*c.leftOut) {
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], std::string("Warning : only images of the same size will be loaded\n") + c.leftOut);
  } else {
    EXPECT_TRUE(prompts.empty());
  }
}

// kOther is kLarge turned on its side: both cover 6144 pixels, so sizes told apart by area alone
// would be mixed up.
const std::pair<int, int> kLarge{96, 64}, kSmall{48, 32}, kOther{64, 96};

// In ThreeSizesTheMostSharedWins one photo is kOther, two are kSmall and three are kLarge, so p2,
// p4 and p5 stay. In PhotosAlreadyLoadedKeepTheirSize the two kLarge photos outnumber the one
// kSmall in the list, yet p2 stays because the project already holds a kSmall photo.
INSTANTIATE_TEST_SUITE_P(
    Table, KeptSizeTable,
    testing::Values(
        KeptSizeCase{"ASmallerFirstAmongFive", {}, {kSmall, kLarge, kLarge, kLarge, kLarge, kLarge},
                     "p1.ppm p2.ppm p3.ppm p4.ppm p5.ppm", "p0.ppm"},
        KeptSizeCase{"ASmallerJpegFirstAmongFiveJpegs", {}, {kSmall, kLarge, kLarge, kLarge, kLarge, kLarge},
                     "p1.jpg p2.jpg p3.jpg p4.jpg p5.jpg", "p0.jpg"},
        KeptSizeCase{"ThreeSizesTheMostSharedWins", {}, {kOther, kSmall, kLarge, kSmall, kLarge, kLarge},
                     "p2.ppm p4.ppm p5.ppm", "p0.ppm\np1.ppm\np3.ppm"},
        KeptSizeCase{"ATieKeepsTheFirstOnes", {}, {kSmall, kLarge, kLarge, kSmall}, "p0.ppm p3.ppm",
                     "p1.ppm\np2.ppm"},
        KeptSizeCase{"AllOfOneSize", {}, {kLarge, kLarge, kLarge}, "p0.ppm p1.ppm p2.ppm", ""},
        KeptSizeCase{"PhotosAlreadyLoadedKeepTheirSize", {kSmall}, {kLarge, kLarge, kSmall}, "p2.ppm",
                     "p0.ppm\np1.ppm"},
        KeptSizeCase{"OneOfAnotherSizeThanThoseLoaded", {kLarge}, {kSmall}, "", "p0.ppm"}),
    [](const testing::TestParamInfo<KeptSizeCase>& info) { return std::string(info.param.name); });

// The three photographs share one size, so only the pixel depth can shut the last two out. Two
// refusals give one warning, which names no files.
TEST_F(ImageLoadingTest, SixteenBitProjectRefusesEightBitPhotographsOnce) {
  kernel.LoadImages({CtbString(Photo("deep.tif", 64, 48, true)), CtbString(Photo("flat.ppm", 64, 48)),
                     CtbString(Photo("flat2.ppm", 64, 48))},
                    0, false);
  EXPECT_EQ(ShotCount(), 1);
  EXPECT_TRUE(kernel.Uses16BitImages());
  const std::vector<std::string> prompts = listener.Texts(kCtbMessagePromptDomain);
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0], "Warning : only images of the same pixel depth will be loaded");
}

// The broken file comes first, to show that a failure does not end the load: the photograph after
// it is still taken.
TEST_F(ImageLoadingTest, UnreadableFileIsSkippedWithItsName) {
  const std::string broken = folder.Write("broken.jpg", "not a picture");
  kernel.LoadImages({CtbString(broken), CtbString(Photo("a.ppm", 64, 48))}, 0, false);
  EXPECT_EQ(ShotCount(), 1);
  const std::vector<std::string> prompts = listener.Texts(kCtbMessagePromptDomain);
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0], "An error occurred while loading image file broken.jpg");
}

// A file name need not be UTF-8 (a Latin-1 name from an old camera card or an archive): the photo
// loads under its own bytes, and when it cannot be read the message names it, its undecodable
// bytes shown as escapes.
TEST_F(ImageLoadingTest, PhotographsWhoseNamesAreNotUtf8LoadUnderTheirOwnBytes) {
  // The byte E9 opens a three-byte sequence in UTF-8, and the full stop after it cannot continue
  // one, so the name is not valid UTF-8.
  const std::string path = Photo("caf\xE9.ppm", 64, 48);
  kernel.LoadImages({CtbString(path)}, 0, false);
  ASSERT_EQ(ShotCount(), 1);
  EXPECT_TRUE(listener.Texts(kCtbMessagePromptDomain).empty());
}

TEST_F(ImageLoadingTest, AnUnreadableFileWhoseNameIsNotUtf8IsNamedInTheMessage) {
  const std::string broken = folder.Write("caf\xE9.jpg", "not a picture");
  kernel.LoadImages({CtbString(broken)}, 0, false);
  EXPECT_EQ(ShotCount(), 0);
  const std::vector<std::string> prompts = listener.Texts(kCtbMessagePromptDomain);
  ASSERT_EQ(prompts.size(), 1u);
  // The prompt carries the raw byte; only EscapeUndecodableBytes turns it into the four visible
  // characters checked next.
  EXPECT_EQ(prompts[0], "An error occurred while loading image file caf\xE9.jpg");
  EXPECT_EQ(plat::EscapeUndecodableBytes(prompts[0]), "An error occurred while loading image file caf\\xE9.jpg");
}

TEST_F(ImageLoadingTest, EmptyListChangesNothing) {
  kernel.LoadImages({}, 0, false);
  EXPECT_EQ(ShotCount(), 0);
  // An empty load must not leave an empty undo group behind.
  EXPECT_EQ(kernel.CanUndo(), 0);
}

TEST_F(ImageLoadingTest, CancelDuringThirdOfFiveTakesEveryLoadedShotOut) {
  std::list<CtbString> files;
  for (int i = 0; i < 5; ++i) files.push_back(CtbString(Photo("p" + std::to_string(i) + ".ppm", 64, 48)));
  // Three questions a file: the ninth is the last one of the third file, after it was added.
  StopAt stop(9);
  kernel.LoadImages(files, 0, false);
  EXPECT_EQ(ShotCount(), 0);
  std::set<int32_t> aborted;
  // Each abort notice replaces the ids of the one before, so the set holds those of the last one
  // heard.
  for (const apptest::Heard& h : listener.All())
    if (h.domain == CqlkLoadAbortedNotifier::kDomain) aborted = h.ids;
  EXPECT_EQ(aborted.size(), 3u);
  // The film back set by the first photograph went with the group.
  EXPECT_DOUBLE_EQ(kernel.GetSelectedCameraDevice()->GetFilmbackHeight(), 24.0);
}

// The stop comes at the first question, before the shot is added, and LoadShot reports it with -1.
TEST_F(ImageLoadingTest, CancelBeforeAddingLeavesNothing) {
  StopAt stop(1);
  const int result = kernel.LoadShot(CtbString(Photo("a.ppm", 64, 48)), 0, false);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(ShotCount(), 0);
}

// A photograph is read, and decoded, once as it is taken in: the read that gives its pixels also
// tells whether its file holds them all.
TEST_F(ImageLoadingTest, APhotographIsReadOnceAsItIsTakenIn) {
  // Noise compresses badly, which makes the file large. Small extra reads then stay well below the
  // quarter of its size allowed at the end.
  CtbImageT<CtbColor> noise(800, 600, true);
  std::mt19937 random(5);
  for (int y = 0; y < noise.GetHeight(); ++y)
    for (int x = 0; x < noise.GetWidth(); ++x) noise.Row(y)[x] = CtbColor(uint8_t(random()), uint8_t(random()), uint8_t(random()));
  const std::string path = folder.File("noise.jpg");
  ASSERT_TRUE(CtbJPGSaver(90).Save(&noise, path));
  const int64_t size = int64_t(testsupport::ReadFileBytes(path).size());
  ASSERT_GT(size, 200000);
  // The baseline is taken after ReadFileBytes, whose own read of the file would otherwise be
  // counted as the kernel's.
  const int64_t before = testsupport::BytesReadByThisThread();
  if (before < 0) GTEST_SKIP() << "the system does not count a thread's reads";
  kernel.LoadImages({CtbString(path)}, 0, false);
  const int64_t read = testsupport::BytesReadByThisThread() - before;
  ASSERT_EQ(ShotCount(), 1);
  EXPECT_TRUE(listener.Texts(kCtbMessagePromptDomain).empty());
  // The lower bound proves that the whole file was read on this thread and so was counted; the
  // upper one fails on a second full read, which would bring the total to twice the size.
  EXPECT_GE(read, size);
  EXPECT_LT(read, size + size / 4) << "the photograph of " << size << " bytes was read " << double(read) / double(size)
                                   << " times";
}

}  // namespace
