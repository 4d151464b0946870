// The load page of a panorama of one row, as the user meets it in the wizard's window: photos
// added through Add and the image browser (sorted by their paths, their folder remembered for the
// next Add), the command-line photos added the first time the page shows, a folder dropped on the
// strip, a photo cut short refused however it comes, Remove and "<< New", "Process >" with a stitch
// that fails, and the hidden key sequence.
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <list>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/CbrevLoadFiles.h"
#include "app/pages/CbrevPageLoad.h"
#include "app/pages/CbrevPageLoadMonoBand.h"
#include "app/views/CbrevImageStrip.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "image/CtbImage.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbJpegSaver.h"
#include "image/io/CtbPnmSaver.h"
#include "kernel/CtbProgressKernel.h"
#include "platform/PlatFileChooser.h"
#include "platform/WindowDrop.h"
#include "tests/app/WizardTestSupport.h"
#include "ui/CtbThumbnail.h"
#include "widgets/CtwExtendedStatic.h"

namespace {

using testsupport::WidgetDriver;

// The page shown each time a status text is published.
class StatusWatch : public CtbSubscriber {
 public:
  explicit StatusWatch(std::function<int()> shownPage) : m_shownPage(std::move(shownPage)) {
    Subscribe(kCtbProgressDomain, 1);
  }
  void Notify(CtbNotifier*) override { pages.push_back(m_shownPage()); }
  std::vector<int> pages;

 private:
  std::function<int()> m_shownPage;
};

class LoadPageTest : public wizardtest::LoadPagesTest {
 protected:
  void TearDown() override {
    CbrevPageLoad::SetPreferencesRunner(nullptr);
    LoadPagesTest::TearDown();
  }

  // Page 2, reached by the Welcome page's panorama button.
  CbrevPageLoad& OpenOneRowPage() {
    ui.Click(Child<CtwWidget>(Page(CbrevPage::kWelcomePage), 1003));
    EXPECT_EQ(ShownPage(), CbrevPage::kLoadOneRowPage);
    ui.Pump();
    return Load();
  }
  CbrevPageLoad& Load() { return dynamic_cast<CbrevPageLoad&>(Page(CbrevPage::kLoadOneRowPage)); }
  CbrevImageStrip& Strip() { return *Load().GetStrip(); }
  CtwButton& Button(int id) { return Child<CtwButton>(Load(), id); }
  void Click(int id) {
    ui.Click(Button(id));
    ui.Pump();
  }

  std::vector<std::string> ShotNames() {
    std::vector<std::string> names;
    for (CtbMapIterator<CtbShot*> it = Database().GetShotIterator(); !it.IsDone(); it.Next()) {
      const std::string file = it.Current()->GetImageFile().ToStdString();
      names.push_back(file.substr(file.rfind('/') + 1));
    }
    return names;
  }
  std::vector<int> ShotIds() {
    std::vector<int> ids;
    for (CtbMapIterator<CtbShot*> it = Database().GetShotIterator(); !it.IsDone(); it.Next()) ids.push_back(it.GetKey());
    return ids;
  }
  std::vector<int> Selected() {
    std::vector<int> out;
    for (auto it = Database().GetSelection(kElementKindShot); !it.IsDone(); it.Next()) out.push_back(it.Current());
    return out;
  }
  CtbPoint ThumbnailMiddle(int shotId) {
    CtbRect r;
    EXPECT_TRUE(Strip().GetThumbnailRect(shotId, r)) << shotId;
    return CtbPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  std::string Remembered() { return RegReadString(kPreviousImagePathValue, CtbString()).ToStdString(); }
  // A photograph of noise, unlike any other.
  std::string NoisePhoto(const std::string& name, unsigned seed) {
    return LoadPagesTest::NoisePhoto(name, seed, 160, 120);
  }
};

// ---- The page as it opens ----

TEST_F(LoadPageTest, ThePageShowsItsStripAndButtonsWhereTheUserExpectsThem) {
  CbrevPageLoad& page = OpenOneRowPage();
  EXPECT_NE(dynamic_cast<CbrevPageLoadMonoBand*>(&page), nullptr);
  struct Placed {
    int id;
    CtbRect rect;
    const char* text;
  };
  // Content (4, 114) 592 wide and 329 high; buttons 23 high above the 37-pixel bottom band.
  for (const Placed& p : {Placed{2001, CtbRect(4, 114, 596, 416), nullptr}, Placed{2002, CtbRect(526, 420, 596, 443), "Add"},
                          Placed{2003, CtbRect(452, 420, 522, 443), "Remove"},
                          Placed{2007, CtbRect(526, 453, 596, 476), "Process >"},
                          Placed{2005, CtbRect(452, 453, 522, 476), "<< New"}}) {
    CtwWidget* child = page.GetChild(p.id);
    ASSERT_NE(child, nullptr) << p.id;
    const CtbPoint at = child->GetPosition();
    const CtbSize size = child->GetClientSize();
    EXPECT_EQ(CtbRect(at.x, at.y, at.x + size.cx, at.y + size.cy), p.rect) << p.id;
    if (p.text) {
      EXPECT_EQ(child->GetName().ToStdString(), p.text);
    }
  }
  EXPECT_EQ(page.GetHeading()->GetName().ToStdString(), "Load a panorama");
  EXPECT_EQ(CtbPreferencesKernel::GetInstance().GetActivePreferences().Get2DTextureSize(),
            CbrevPageLoadMonoBand::kThumbnailSize);
  // Nothing loaded: neither Process nor Remove can be used.
  EXPECT_FALSE(Button(2007).IsWindowEnabled());
  EXPECT_FALSE(Button(2003).IsWindowEnabled());
  EXPECT_TRUE(Button(2002).IsWindowEnabled());
}

// ---- Add ----

TEST_F(LoadPageTest, AddLoadsTheChosenPhotosInPathOrderAndRemembersTheirFolder) {
  OpenOneRowPage();
  ::mkdir(folder.File("card").c_str(), 0755);
  const std::string nine = Photo("card/DSC_9.ppm", 64, 48), ten = Photo("card/DSC_10.ppm", 64, 48),
                    small = Photo("card/dsc_1.ppm", 64, 48), two = Photo("card/DSC_2.ppm", 64, 48);
  chooser.Confirm({nine, small, ten, two});
  Click(CbrevPageLoad::kAddButton);
  ASSERT_EQ(chooser.Requests().size(), 1u);
  const plat::FileChooserRequest& asked = chooser.Requests()[0];
  EXPECT_TRUE(asked.open);
  EXPECT_TRUE(asked.multiSelect);
  EXPECT_EQ(asked.title, "Load Images");
  // Code order, not number order: DSC_10 before DSC_9, and the lower-case name last.
  EXPECT_EQ(ShotNames(), (std::vector<std::string>{"DSC_10.ppm", "DSC_2.ppm", "DSC_9.ppm", "dsc_1.ppm"}));
  EXPECT_EQ(Remembered(), folder.File("card/"));
  // Each photo is listed in the strip and painted there.
  for (int id : ShotIds()) EXPECT_NE(Strip().GetThumbnail(id), nullptr) << id;
  ui.Pump();
  const CtbPoint middle = ThumbnailMiddle(ShotIds()[0]);
  EXPECT_NE(WidgetDriver::Pixel(Strip(), middle.x, middle.y), Strip().GetBackgroundColor());
  EXPECT_TRUE(Button(2007).IsWindowEnabled());

  // The next Add opens in that folder; a cancel adds nothing and remembers nothing new.
  RegWriteString(kPreviousImagePathValue, CtbString(folder.File("card/")));
  chooser.Cancel();
  Click(CbrevPageLoad::kAddButton);
  ASSERT_EQ(chooser.Requests().size(), 2u);
  EXPECT_EQ(chooser.Requests()[1].initialFolder, folder.File("card/"));
  EXPECT_EQ(ShotNames().size(), 4u);
  // One chosen file is loaded as it is, and its folder remembered.
  const std::string single = Photo("single.ppm", 64, 48);
  chooser.Confirm({single});
  Click(CbrevPageLoad::kAddButton);
  EXPECT_EQ(ShotNames().back(), "single.ppm");
  EXPECT_EQ(Remembered(), folder.File(""));
  // A confirmed empty choice changes nothing, not even the folder remembered.
  chooser.Confirm({});
  Click(CbrevPageLoad::kAddButton);
  EXPECT_EQ(ShotNames().size(), 5u);
  EXPECT_EQ(Remembered(), folder.File(""));
  EXPECT_EQ(plat::WindowSystem::Current().GetWaitCursorCount(), 0);
}

TEST_F(LoadPageTest, TheBrowserStartsInTheCameraCardOrTheHomeFolder) {
  // Media mounted one folder per medium, and one per user holding the media.
  ::mkdir(folder.File("media").c_str(), 0755);
  ::mkdir(folder.File("media/USB").c_str(), 0755);
  ::mkdir(folder.File("user").c_str(), 0755);
  ::mkdir(folder.File("user/me").c_str(), 0755);
  ::mkdir(folder.File("user/me/CARD").c_str(), 0755);
  EXPECT_TRUE(CbrevPageLoad::FindCameraCard({folder.File("media"), folder.File("nothing")}).IsEmpty());
  ::mkdir(folder.File("user/me/CARD/DCIM").c_str(), 0755);
  EXPECT_EQ(CbrevPageLoad::FindCameraCard({folder.File("media"), folder.File("user/me")}).ToStdString(),
            folder.File("user/me/CARD/DCIM/"));

  // Nothing remembered and no card: the user's home folder.
  const std::string home = folder.File("home");
  ::mkdir(home.c_str(), 0755);
  const char* previousHome = std::getenv("HOME");
  const std::string keptHome = previousHome ? previousHome : "";
  setenv("HOME", home.c_str(), 1);
  const std::string start = CbrevPageLoad::StartFolder().ToStdString();
  if (CbrevPageLoad::FindCameraCard(CbrevPageLoad::MountRoots()).IsEmpty()) {
    EXPECT_EQ(start, home + "/");
  }
  RegWriteString(kPreviousImagePathValue, CtbString("/photos/"));
  EXPECT_EQ(CbrevPageLoad::StartFolder().ToStdString(), "/photos/");
  setenv("HOME", keptHome.c_str(), 1);
}

TEST_F(LoadPageTest, TheCommandLinePhotosAreAddedTheFirstTimeThePageShowsAndOnlyThen) {
  CbrevApp app;
  app.SetDataServer(&doc->GetKernel());
  const std::string b = Photo("b.ppm", 64, 48), a = Photo("a.ppm", 64, 48);
  app.GetFileList() = {CtbString(b), CtbString(a)};
  OpenOneRowPage();
  EXPECT_EQ(ShotNames(), (std::vector<std::string>{"a.ppm", "b.ppm"}));
  EXPECT_EQ(Remembered(), folder.File(""));
  EXPECT_TRUE(app.GetFileList().empty());
  EXPECT_TRUE(Button(2007).IsWindowEnabled());
  // Back to the Welcome page and here again: nothing more.
  ui.Click(Button(CbrevPageLoad::kNewButton));
  EXPECT_EQ(ShownPage(), CbrevPage::kWelcomePage);
  OpenOneRowPage();
  EXPECT_TRUE(ShotNames().empty());
  // The test's own widget server again before the application goes.
  app.SetDataServer(nullptr);
  ui.Server().SetDataServer(&doc->GetKernel());
  CtxWidgetServer::SetApp(&ui.Server());
}

// ---- Remove and New ----

TEST_F(LoadPageTest, RemoveDeletesTheSelectedPhotosAndNewStartsAgain) {
  OpenOneRowPage();
  chooser.Confirm({Photo("a.ppm", 64, 48), Photo("b.ppm", 64, 48), Photo("c.ppm", 64, 48)});
  Click(CbrevPageLoad::kAddButton);
  ui.Pump();
  const std::vector<int> ids = ShotIds();
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_FALSE(Button(2003).IsWindowEnabled());
  // A click on a thumbnail selects it; Remove follows the selection.
  ui.Click(Strip(), ThumbnailMiddle(ids[1]));
  EXPECT_EQ(Selected(), std::vector<int>{ids[1]});
  EXPECT_TRUE(Button(2003).IsWindowEnabled());
  Click(CbrevPageLoad::kRemoveButton);
  EXPECT_EQ(ShotNames(), (std::vector<std::string>{"a.ppm", "c.ppm"}));
  EXPECT_EQ(Strip().GetThumbnail(ids[1]), nullptr);
  EXPECT_FALSE(Button(2003).IsWindowEnabled());
  // Two photos left: still enough to stitch. One: not any more.
  EXPECT_TRUE(Button(2007).IsWindowEnabled());
  ui.Click(Strip(), ThumbnailMiddle(ids[0]));
  Click(CbrevPageLoad::kRemoveButton);
  EXPECT_FALSE(Button(2007).IsWindowEnabled());

  // "<< New": an empty project and the Welcome page.
  Click(CbrevPageLoad::kNewButton);
  EXPECT_TRUE(ShotNames().empty());
  EXPECT_EQ(ShownPage(), CbrevPage::kWelcomePage);
  EXPECT_TRUE(Strip().GetThumbnails().empty());
}

// Remove has the keyboard after its click and is disabled at once (nothing is selected any more):
// the keys must still reach the wizard, where Escape asks whether to quit.
TEST_F(LoadPageTest, EscapeAfterRemoveStillAsksWhetherToQuit) {
  OpenOneRowPage();
  chooser.Confirm({Photo("a.ppm", 64, 48), Photo("b.ppm", 64, 48), Photo("c.ppm", 64, 48)});
  Click(CbrevPageLoad::kAddButton);
  ui.Pump();
  ui.Click(Strip(), ThumbnailMiddle(ShotIds()[1]));
  Click(CbrevPageLoad::kRemoveButton);
  ASSERT_FALSE(Button(CbrevPageLoad::kRemoveButton).IsWindowEnabled());
  plat::WindowSystem& system = plat::WindowSystem::Current();
  ASSERT_NE(system.GetFocus(), nullptr);
  EXPECT_TRUE(system.GetFocus()->IsEnabled()) << "the keyboard stays with a disabled button";
  system.InputKey(plat::kVkEscape, true);
  system.InputKey(plat::kVkEscape, false);
  ui.Pump();
  EXPECT_EQ(PromptTexts().size(), 1u) << "no quit question";
}

TEST_F(LoadPageTest, AThumbnailDraggedInTheStripStaysWhereItIsDropped) {
  OpenOneRowPage();
  chooser.Confirm({Photo("a.ppm", 64, 48), Photo("b.ppm", 64, 48)});
  Click(CbrevPageLoad::kAddButton);
  ui.Pump();
  const std::vector<int> ids = ShotIds();
  ASSERT_EQ(ids.size(), 2u);
  CtbRect before, otherBefore;
  ASSERT_TRUE(Strip().GetThumbnailRect(ids[1], before));
  ASSERT_TRUE(Strip().GetThumbnailRect(ids[0], otherBefore));
  // Down and to the right, onto the strip's empty part.
  const CtbPoint start = ThumbnailMiddle(ids[1]);
  const CtbPoint end(start.x + 200, start.y + 150);
  ui.Press(Strip(), start);
  ui.MoveTo(Strip(), CtbPoint(start.x + 5, start.y + 5));
  ui.MoveTo(Strip(), end);
  ui.Release(Strip(), end);
  ui.Pump();
  CtbRect after;
  ASSERT_TRUE(Strip().GetThumbnailRect(ids[1], after));
  EXPECT_EQ(after.left - before.left, 200);
  EXPECT_EQ(after.top - before.top, 150);
  // It is painted there, and the other photo stays.
  EXPECT_NE(WidgetDriver::Pixel(Strip(), end.x, end.y), Strip().GetBackgroundColor());
  CtbRect other;
  ASSERT_TRUE(Strip().GetThumbnailRect(ids[0], other));
  EXPECT_EQ(other, otherBefore);
  EXPECT_EQ(ShotNames(), (std::vector<std::string>{"a.ppm", "b.ppm"}));
}

// ---- Dropping ----

TEST_F(LoadPageTest, AFolderDroppedOnTheStripAddsItsPhotosButNotItsSubfolders) {
  OpenOneRowPage();
  ::mkdir(folder.File("trip").c_str(), 0755);
  ::mkdir(folder.File("trip/sub").c_str(), 0755);
  Photo("trip/one.ppm", 64, 48);
  Photo("trip/two.ppm", 64, 48);
  Photo("trip/sub/three.ppm", 64, 48);
  const CtbPoint over = WidgetDriver::ToScreen(Strip(), WidgetDriver::Middle(Strip()));
  const std::vector<std::string> dragged{folder.File("trip")};
  EXPECT_EQ(plat::InputDragMove(dragged, {over.x, over.y}), plat::kDropCopy);
  EXPECT_TRUE(plat::InputDrop({over.x, over.y}));
  ui.Pump();
  std::vector<std::string> names = ShotNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"one.ppm", "two.ppm"}));
  for (int id : ShotIds()) EXPECT_NE(Strip().GetThumbnail(id), nullptr);
  EXPECT_TRUE(Button(2007).IsWindowEnabled());
  // A drop does not remember the folder.
  EXPECT_TRUE(Remembered().empty());
  // Outside the strip nothing takes the drop.
  const CtbPoint beside = WidgetDriver::ToScreen(Button(2002), WidgetDriver::Middle(Button(2002)));
  EXPECT_EQ(plat::InputDragMove(dragged, {beside.x, beside.y}), plat::kDropNone);
  EXPECT_FALSE(plat::InputDrop({beside.x, beside.y}));
  EXPECT_EQ(ShotNames().size(), 2u);
}

// ---- Photos cut short ----

// The ways the page takes photos.
enum class TakenBy { kCommandLine, kAdd, kDrop };

class DamagedPhotoTest : public LoadPageTest {
 protected:
  void TearDown() override {
    if (app) {
      // The test's own widget server again before the application goes.
      app->SetDataServer(nullptr);
      ui.Server().SetDataServer(&doc->GetKernel());
      CtxWidgetServer::SetApp(&ui.Server());
      app.reset();
    }
    LoadPageTest::TearDown();
  }

  // A JPEG photograph of noise, unlike any other.
  std::string NoiseJpeg(const std::string& name, unsigned seed) {
    const std::string pnm = NoisePhoto(name + ".ppm", seed);
    std::unique_ptr<CtbImage> image(CtbImageLoaderRegistry().Load(pnm.c_str()));
    const std::string path = folder.File(name);
    EXPECT_TRUE(image && CtbJPGSaver(90).Save(image.get(), path)) << path;
    std::remove(pnm.c_str());
    return path;
  }

  // The one-row page with the photos taken in the given way.
  void Take(TakenBy way, const std::vector<std::string>& photos) {
    if (way == TakenBy::kCommandLine) {
      app = std::make_unique<CbrevApp>();
      app->SetDataServer(&doc->GetKernel());
      app->GetFileList().assign(photos.begin(), photos.end());
    }
    OpenOneRowPage();
    if (way == TakenBy::kAdd) {
      chooser.Confirm(photos);
      Click(CbrevPageLoad::kAddButton);
    } else if (way == TakenBy::kDrop) {
      const CtbPoint over = WidgetDriver::ToScreen(Strip(), WidgetDriver::Middle(Strip()));
      EXPECT_EQ(plat::InputDragMove(photos, {over.x, over.y}), plat::kDropCopy);
      EXPECT_TRUE(plat::InputDrop({over.x, over.y}));
    }
    ui.Pump();
  }

  std::vector<std::string> SortedShotNames() {
    std::vector<std::string> names = ShotNames();
    std::sort(names.begin(), names.end());
    return names;
  }

  std::unique_ptr<CbrevApp> app;
};

const char* WayName(TakenBy way) {
  static const char* const kWays[] = {"CommandLine", "Add", "Drop"};
  return kWays[int(way)];
}

// Where a JPEG photo's copy broke off: in its header, in the middle of its data, or in the last
// bytes of its data (the last byte of its scan and the end marker gone); or a copy whose end was
// never written, read as zeros (1 MiB) from half, 90 or 97 % of its bytes on, with or without an end
// marker after them (zeros decode as valid codes, so the library never says that bits were
// missing). Some of its pixels are not in the file.
enum class CutIn {
  kHeader,
  kMiddle,
  kLastBytesOfItsData,
  kHalfThenZeros,
  kNinetyPercentThenZeros,
  kNinetySevenPercentThenZerosAndAnEndMarker
};

const std::string& ZeroFill() {
  static const std::string fill(size_t(1) << 20, '\0');
  return fill;
}

class CutPhotoTest : public DamagedPhotoTest, public testing::WithParamInterface<std::tuple<TakenBy, CutIn>> {};

// A photo cut short in its header does not load; cut in its data, it would load as the library
// completes it (grey below a break in the middle, the last blocks made up) and put what was made
// up into the panorama. However the page takes it, it is refused with the message of a photo that
// does not load, and the other photos stay.
TEST_P(CutPhotoTest, APhotoWhoseDataEndsEarlyIsRefusedAndTheOthersStay) {
  const auto [way, cut] = GetParam();
  const std::string whole = testsupport::ReadFileBytes(NoiseJpeg("c.jpg", 3));
  const size_t scan = whole.find("\xFF\xDA");
  ASSERT_NE(scan, std::string::npos);
  ASSERT_EQ(whole.rfind("\xFF\xD9"), whole.size() - 2);
  std::string bytes;
  switch (cut) {
    case CutIn::kHeader: bytes = whole.substr(0, scan / 2); break;
    case CutIn::kMiddle: bytes = whole.substr(0, whole.size() / 2); break;
    case CutIn::kLastBytesOfItsData: bytes = whole.substr(0, whole.size() - 3); break;
    case CutIn::kHalfThenZeros: bytes = whole.substr(0, whole.size() / 2) + ZeroFill(); break;
    case CutIn::kNinetyPercentThenZeros: bytes = whole.substr(0, whole.size() * 9 / 10) + ZeroFill(); break;
    case CutIn::kNinetySevenPercentThenZerosAndAnEndMarker:
      bytes = whole.substr(0, whole.size() * 97 / 100) + ZeroFill() + "\xFF\xD9";
      break;
  }
  const std::string broken = folder.Write("c.jpg", bytes);
  Take(way, {NoiseJpeg("b.jpg", 2), broken, NoiseJpeg("a.jpg", 1)});

  EXPECT_EQ(SortedShotNames(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
  EXPECT_EQ(PromptTexts(), std::vector<std::string>{"An error occurred while loading image file c.jpg"});
  for (int id : ShotIds()) EXPECT_NE(Strip().GetThumbnail(id), nullptr) << id;
  EXPECT_TRUE(Button(2007).IsWindowEnabled());
}

std::string CutPhotoCaseName(const testing::TestParamInfo<CutPhotoTest::ParamType>& info) {
  static const char* const kCuts[] = {"CutInTheHeader",
                                      "CutInTheMiddle",
                                      "CutInTheLastBytesOfItsData",
                                      "CutAtHalfAndFilledWithZeros",
                                      "CutAt90PercentAndFilledWithZeros",
                                      "CutAt97PercentAndFilledWithZerosThenAnEndMarker"};
  return std::string(WayName(std::get<0>(info.param))) + kCuts[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    WaysAndCuts, CutPhotoTest,
    testing::Combine(testing::Values(TakenBy::kCommandLine, TakenBy::kAdd, TakenBy::kDrop),
                     testing::Values(CutIn::kHeader, CutIn::kMiddle, CutIn::kLastBytesOfItsData,
                                     CutIn::kHalfThenZeros, CutIn::kNinetyPercentThenZeros,
                                     CutIn::kNinetySevenPercentThenZerosAndAnEndMarker)),
    CutPhotoCaseName);

// A whole photo whose file lost its end marker (both bytes, or the last), whose scan header names
// an unusual spectral end (62 in a baseline file), or whose file goes on after its data with zeros
// or junk (with or without its end marker between), holds every pixel and decodes as the original:
// it is taken like any other, without a message.
enum class Ending {
  kWithoutItsEndMarker,
  kWithoutTheLastByteOfItsEndMarker,
  kWithSpectralEnd62InItsScanHeader,
  kFollowedByZeros,
  kWithoutItsEndMarkerFollowedByZeros,
  kWithoutItsEndMarkerFollowedByJunk
};

class WholePhotoTest : public DamagedPhotoTest, public testing::WithParamInterface<std::tuple<TakenBy, Ending>> {};

TEST_P(WholePhotoTest, AWholePhotoWithADamagedEndingOrAnUnusualHeaderIsTaken) {
  const auto [way, ending] = GetParam();
  std::string bytes = testsupport::ReadFileBytes(NoiseJpeg("c.jpg", 3));
  ASSERT_EQ(bytes.rfind("\xFF\xD9"), bytes.size() - 2);
  if (ending == Ending::kWithoutItsEndMarker) bytes.resize(bytes.size() - 2);
  if (ending == Ending::kWithoutTheLastByteOfItsEndMarker) bytes.resize(bytes.size() - 1);
  if (ending == Ending::kFollowedByZeros) bytes += ZeroFill();
  if (ending == Ending::kWithoutItsEndMarkerFollowedByZeros) bytes = bytes.substr(0, bytes.size() - 2) + ZeroFill();
  if (ending == Ending::kWithoutItsEndMarkerFollowedByJunk) {
    bytes.resize(bytes.size() - 2);
    for (int i = 0; i < 3000; ++i) bytes += char(1 + (i * 37) % 250);  // no 0xFF: no marker
  }
  if (ending == Ending::kWithSpectralEnd62InItsScanHeader) {
    const size_t sos = bytes.find("\xFF\xDA");
    ASSERT_NE(sos, std::string::npos);
    bytes[sos + 4 + 1 + 2 * size_t(uint8_t(bytes[sos + 4])) + 1] = 62;
  }
  folder.Write("c.jpg", bytes);
  Take(way, {NoiseJpeg("b.jpg", 2), folder.File("c.jpg"), NoiseJpeg("a.jpg", 1)});

  EXPECT_EQ(SortedShotNames(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
  EXPECT_TRUE(PromptTexts().empty());
  for (int id : ShotIds()) EXPECT_NE(Strip().GetThumbnail(id), nullptr) << id;
}

std::string WholePhotoCaseName(const testing::TestParamInfo<WholePhotoTest::ParamType>& info) {
  static const char* const kEndings[] = {"WithoutItsEndMarker",
                                         "WithoutTheLastByteOfItsEndMarker",
                                         "WithSpectralEnd62InItsScanHeader",
                                         "FollowedByZeros",
                                         "WithoutItsEndMarkerFollowedByZeros",
                                         "WithoutItsEndMarkerFollowedByJunk"};
  return std::string(WayName(std::get<0>(info.param))) + kEndings[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    WaysAndEndings, WholePhotoTest,
    testing::Combine(testing::Values(TakenBy::kCommandLine, TakenBy::kAdd, TakenBy::kDrop),
                     testing::Values(Ending::kWithoutItsEndMarker, Ending::kWithoutTheLastByteOfItsEndMarker,
                                     Ending::kWithSpectralEnd62InItsScanHeader, Ending::kFollowedByZeros,
                                     Ending::kWithoutItsEndMarkerFollowedByZeros,
                                     Ending::kWithoutItsEndMarkerFollowedByJunk)),
    WholePhotoCaseName);

// ---- Process ----

TEST_F(LoadPageTest, AStitchThatFailsSaysSoAndLeavesThePhotosOnTheLoadPage) {
  OpenOneRowPage();
  chooser.Confirm({NoisePhoto("a.ppm", 1), NoisePhoto("b.ppm", 2)});
  Click(CbrevPageLoad::kAddButton);
  StatusWatch watch([this] { return ShownPage(); });
  prompter.QueueAnswer(plat::kPromptAnswerOk);
  Click(CbrevPageLoad::kProcessButton);
  // The stitch ran while the progress page showed.
  ASSERT_FALSE(watch.pages.empty());
  EXPECT_EQ(watch.pages.front(), CbrevPage::kProgressPage);
  EXPECT_EQ(PromptTexts(), std::vector<std::string>{Text(20000017)});
  EXPECT_EQ(prompter.Prompts()[0].icon, plat::kPromptIconExclamation);
  EXPECT_EQ(ShownPage(), CbrevPage::kLoadOneRowPage);
  EXPECT_EQ(ShotNames(), (std::vector<std::string>{"a.ppm", "b.ppm"}));
  EXPECT_EQ(plat::WindowSystem::Current().GetWaitCursorCount(), 0);
  // One row of both photos, no centre shots, no pairs.
  EXPECT_EQ(doc->gridColumns, 2);
  EXPECT_EQ(doc->gridRows, 1);
  EXPECT_EQ(doc->firstCentreShot, -1);
  EXPECT_TRUE(Load().GetShotPairs().empty());
}

// ---- The hidden key sequence ----

TEST_F(LoadPageTest, TheHiddenSequenceWithShiftHeldOpensThePreferences) {
  CbrevPageLoad& page = OpenOneRowPage();
  int opened = 0;
  CbrevPageLoad::SetPreferencesRunner([&] { ++opened; });
  ui.Focus(page);
  // The letters typed (in either case), Shift held down from before the first to after the last.
  const auto letters = [&](const std::string& text) {
    for (char c : text) ui.Key(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  };
  const auto type = [&](const std::string& text, bool shift) {
    if (shift) ui.KeyDown(plat::kVkShift);
    letters(text);
    if (shift) ui.KeyUp(plat::kVkShift);
  };
  type("vorn", true);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(CbrevPageLoad::GetSequenceCount(), 0);
  // Without Shift: nothing.
  type("vorn", false);
  EXPECT_EQ(opened, 1);
  // Shift let go between two letters starts again from the first letter.
  ui.KeyDown(plat::kVkShift);
  letters("vo");
  EXPECT_EQ(CbrevPageLoad::GetSequenceCount(), 2);
  ui.KeyUp(plat::kVkShift);
  EXPECT_EQ(CbrevPageLoad::GetSequenceCount(), 0);
  type("rn", true);
  EXPECT_EQ(opened, 1);
  // A wrong letter breaks it, and is not taken as the first letter again.
  type("vovorn", true);
  EXPECT_EQ(opened, 1);
  type("vorn", true);
  EXPECT_EQ(opened, 2);
}

// The user types the sequence wherever the keyboard is on the page: right after the page opens
// (nothing of the page has the focus), after a click on a thumbnail (the strip has it), after a
// click on a button, and after the Add window has closed; each time once.
TEST_F(LoadPageTest, TheHiddenSequenceIsHeardWhereverOnThePageTheKeyboardIs) {
  OpenOneRowPage();
  int opened = 0;
  CbrevPageLoad::SetPreferencesRunner([&] { ++opened; });
  const auto type = [&] {
    ui.KeyDown(plat::kVkShift);
    for (int key : {'V', 'O', 'R', 'N'}) ui.Key(key);
    ui.KeyUp(plat::kVkShift);
  };
  struct Step {
    const char* where;
    std::function<void()> before;
  };
  const std::vector<Step> steps = {
      {"right after the page opens", [] {}},
      {"after Add", [&] {
         chooser.Confirm({Photo("a.ppm", 64, 48), Photo("b.ppm", 64, 48)});
         Click(CbrevPageLoad::kAddButton);
       }},
      {"after a click on a thumbnail", [&] { ui.Click(Strip(), ThumbnailMiddle(ShotIds()[1])); }},
      {"after a click on the strip's ground",
       [&] { ui.Click(Strip(), CtbPoint(Strip().GetClientSize().cx - 5, Strip().GetClientSize().cy - 5)); }},
      {"after a click on Remove", [&] { Click(CbrevPageLoad::kRemoveButton); }},
  };
  for (const Step& step : steps) {
    step.before();
    const int before = opened;
    type();
    EXPECT_EQ(opened, before + 1) << step.where;
    EXPECT_EQ(CbrevPageLoad::GetSequenceCount(), 0) << step.where;
  }
}

// In the program, the wizard's application sees every message first, and keys aimed at a control
// that takes its keys itself (a button) go to that control without the dialog's own translation:
// the sequence is heard all the same, whichever button of the page has the keyboard.
TEST_F(LoadPageTest, TheHiddenSequenceIsHeardWhileAButtonOfThePageHasTheKeyboard) {
  CbrevApp app;
  app.SetDataServer(&doc->GetKernel());
  OpenOneRowPage();
  int opened = 0;
  CbrevPageLoad::SetPreferencesRunner([&] { ++opened; });
  plat::WindowSystem& system = plat::WindowSystem::Current();
  struct Step {
    const char* where;
    std::function<void()> before;
    int focused;  // the button that has the keyboard then
  };
  const std::vector<Step> steps = {
      {"after Add, cancelled",
       [&] {
         chooser.Cancel();
         Click(CbrevPageLoad::kAddButton);
       },
       CbrevPageLoad::kAddButton},
      {"after Add, with photos",
       [&] {
         chooser.Confirm({Photo("a.ppm", 64, 48), Photo("b.ppm", 64, 48)});
         Click(CbrevPageLoad::kAddButton);
       },
       CbrevPageLoad::kAddButton},
      // << New keeps the keyboard through the Welcome page and back.
      {"after << New and the panorama again",
       [&] {
         Click(CbrevPageLoad::kNewButton);
         OpenOneRowPage();
       },
       CbrevPageLoad::kNewButton},
  };
  for (const Step& step : steps) {
    step.before();
    ASSERT_EQ(system.GetFocus(), Button(step.focused).GetWindow()) << step.where;
    const int before = opened;
    ui.KeyDown(plat::kVkShift);
    for (int key : {'V', 'O', 'R', 'N'}) ui.Key(key);
    ui.KeyUp(plat::kVkShift);
    EXPECT_EQ(opened, before + 1) << step.where;
    EXPECT_EQ(CbrevPageLoad::GetSequenceCount(), 0) << step.where;
    // Each release heard once: two letters count two.
    ui.KeyDown(plat::kVkShift);
    for (int key : {'V', 'O'}) ui.Key(key);
    EXPECT_EQ(CbrevPageLoad::GetSequenceCount(), 2) << step.where;
    ui.KeyUp(plat::kVkShift);
  }
  // The test's own widget server again before the application goes.
  app.SetDataServer(nullptr);
  ui.Server().SetDataServer(&doc->GetKernel());
  CtxWidgetServer::SetApp(&ui.Server());
}

TEST_F(LoadPageTest, TheSequenceOpensThePreferencesDialogOverTheWizard) {
  CbrevPageLoad& page = OpenOneRowPage();
  ui.Focus(page);
  doc->jpegQuality = 77;
  // The last letter's release opens the dialog; the Escape already typed closes it, as a user
  // would, and the document keeps its values.
  plat::WindowSystem& system = plat::WindowSystem::Current();
  const size_t windows = system.GetTopLevelWindows().size();
  ui.KeyDown(plat::kVkShift);
  for (int key : {'V', 'O', 'R'}) ui.Key(key);
  system.InputKey('N', true);
  system.InputKey('N', false);
  system.InputKey(plat::kVkEscape, true);
  system.InputKey(plat::kVkEscape, false);
  ui.Pump();
  ui.KeyUp(plat::kVkShift);
  EXPECT_EQ(CbrevPageLoad::GetSequenceCount(), 0);
  EXPECT_EQ(system.GetTopLevelWindows().size(), windows) << "the dialog has closed";
  // Escape went to the dialog, not to the wizard (which would have asked whether to quit).
  EXPECT_TRUE(PromptTexts().empty());
  EXPECT_EQ(doc->jpegQuality, 77);
}

}  // namespace
