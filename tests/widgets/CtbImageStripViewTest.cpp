#include "widgets/CtbImageStripView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/GdiResources.h"
#include "tests/ui/StripFixture.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

using striptest::kBackgroundPixel;
using striptest::kBluePixel;
using striptest::kGreenPixel;
using striptest::kRedPixel;
using striptest::Selector;
using striptest::System;

// The wizard's kind of strip: the kernel and the preferences named, the events of the strip going
// to the selection tool.
class ProjectStrip : public CtbImageStripView {
 public:
  ProjectStrip(CtbSubKernel* kernel, CtbPreferencesKernel* preferences) : m_kernel(kernel), m_preferences(preferences) {}
  ~ProjectStrip() override { DestroyWindow(); }
  CtbSubKernel* GetKernel() override { return m_kernel; }
  CtbPreferencesKernel* GetPreferencesKernel() override { return m_preferences; }
  CtbTool* GetTool() override { return tool ? tool : CtbImageStripView::GetTool(); }

  CtbTool* tool = nullptr;

 private:
  CtbSubKernel* m_kernel;
  CtbPreferencesKernel* m_preferences;
};

class StripView : public striptest::StripFixture {
 protected:
  void SetUp() override { ClfLookAndFeel::SetCurrent(&look); }
  void TearDown() override {
    view.reset();
    ClfLookAndFeel::SetCurrent(nullptr);
  }

  // A top-level strip, hidden until shown so that pictures placed first keep the first label
  // height; the content is `width` by `height` inside the frame and the bars.
  void OpenView(int width, int height) {
    view = std::make_unique<ProjectStrip>(&kernel, &preferences);
    ASSERT_TRUE(view->Create(0, static_cast<plat::Window*>(nullptr), CtbString("strip"), CtbRect(0, 0, 100, 100), 0));
    const int f = view->GetFrameWidth();
    const int bar = view->GetScrollBarSize();
    view->SetWindowRect(CtbRect(0, 0, width + 2 * f + bar, height + 2 * f + bar), false);
    CtbRect content;
    view->GetClientRect(content);
    ASSERT_EQ(content.Width(), width);
  }
  std::vector<int> AddThree() {
    std::vector<int> ids = {AddShot(WriteImage("a.bmp", 300, 200, CtbColor(255, 0, 0))),
                            AddShot(WriteImage("b.bmp", 300, 200, CtbColor(0, 255, 0))),
                            AddShot(WriteImage("c.bmp", 300, 200, CtbColor(0, 0, 255)))};
    for (int id : ids) view->AddThumbnail(id);
    return ids;
  }
  void Show() {
    view->GetWindow()->Show(true);
    view->GetWindow()->Invalidate();
    striptest::Pump();
  }
  // The painted pixel at a point of the content (inside the frame).
  uint32_t Pixel(int x, int y) {
    const int f = view->GetFrameWidth();
    return view->GetWindow()->GetImage()->Pixel(x + f, y + f);
  }
  CtbRect ViewRect(int id) {
    CtbRect r;
    EXPECT_TRUE(view->GetThumbnailRect(id, r));
    return r;
  }
  void Input(bool down, int x, int y) {
    const int f = view->GetFrameWidth();
    System().InputMouseMove({x + f, y + f});
    if (down) System().InputButton(0, true, {x + f, y + f});
    striptest::Pump();
  }
  void Up(int x, int y) {
    const int f = view->GetFrameWidth();
    System().InputButton(0, false, {x + f, y + f});
    striptest::Pump();
  }

  ClfWindowsLAF look;
  std::unique_ptr<ProjectStrip> view;
};

TEST_F(StripView, LaysOutAndPaintsThePicturesInItsContent) {
  OpenView(400, 560);
  const std::vector<int> ids = AddThree();
  EXPECT_EQ(ViewRect(ids[0]), CtbRect(14, 35, 142, 120));
  EXPECT_EQ(ViewRect(ids[1]), CtbRect(156, 35, 284, 120));
  EXPECT_EQ(ViewRect(ids[2]), CtbRect(14, 201, 142, 286));
  Show();
  EXPECT_EQ(Pixel(20, 40), kRedPixel);
  EXPECT_EQ(Pixel(141, 119), kRedPixel);
  EXPECT_EQ(Pixel(13, 60), kBackgroundPixel);
  EXPECT_EQ(Pixel(160, 40), kGreenPixel);
  EXPECT_EQ(Pixel(20, 206), kBluePixel);
  EXPECT_EQ(Pixel(20, 121), 0xFFFFFFu);  // the label's background
}

TEST_F(StripView, SelectionToolWorksOnTheWidget) {
  OpenView(400, 560);
  const std::vector<int> ids = AddThree();
  Selector selector(&kernel, true, true);
  view->tool = &selector;
  Show();
  const uint32_t highlight = plat::PixelOf(plat::GetSysColor(plat::kColorHighlight));
  // A click selects and frames the picture.
  Input(true, 60, 60);
  Up(60, 60);
  EXPECT_EQ(Selection(), std::vector<int>{ids[0]});
  EXPECT_EQ(Pixel(14, 60), highlight);
  // A rubber band from empty space over the first row.
  Input(true, 300, 20);
  Input(false, 100, 150);
  Up(100, 150);
  EXPECT_EQ(Selection(), (std::vector<int>{ids[0], ids[1]}));
  // A 3-pixel drag of the selection moves both pictures.
  Input(true, 60, 60);
  Input(false, 63, 60);
  EXPECT_TRUE(selector.IsDragging());
  Up(63, 60);
  EXPECT_EQ(ViewRect(ids[0]), CtbRect(17, 35, 145, 120));
  EXPECT_EQ(ViewRect(ids[1]), CtbRect(159, 35, 287, 120));
  view->tool = nullptr;
}

TEST_F(StripView, ScrollsToANewPictureBelowTheContent) {
  OpenView(250, 200);
  std::vector<int> ids;
  for (int i = 0; i < 4; ++i)
    ids.push_back(AddShot(WriteImage("s" + std::to_string(i) + ".bmp", 300, 200, CtbColor(0, 0, 255))));
  for (int id : ids) view->AddThumbnail(id);
  // One picture per row (a second does not fit in 250): the last cell starts at 14 + 3 * 166.
  EXPECT_EQ(ViewRect(ids[3]).top, 14 + 3 * 166 + 21);
  const CtbPoint scroll = view->GetScrollPosition();
  EXPECT_EQ(scroll.x, 0);
  EXPECT_EQ(scroll.y, ViewRect(ids[3]).bottom + 24 + 14 - 200);
  // Hit tests are in content coordinates.
  std::vector<int> hits;
  EXPECT_EQ(view->HitTest(CtbPoint(60, ViewRect(ids[3]).top + 5 - scroll.y), hits), ids[3]);
}

}  // namespace
