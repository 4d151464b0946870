#pragma once
// A thumbnail strip in a headless window of its own, over a project whose shots read small BMP
// files from a temporary folder. The window paints the strip as the strip view does: the
// background colour, the pictures and labels, then the selection tool's overlay.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "image/CtbImage.h"
#include "image/io/CtbBmpSaver.h"
#include "kernel/CtbDataServer.h"
#include "kernel/CtbKernel.h"
#include "kernel/CtbPreferencesKernel.h"
#include "platform/WindowKeyboard.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowPump.h"
#include "ui/Ctx2DWnd.h"
#include "ui/CtbImageStrip.h"
#include "ui/CtbImageStripToolSelect.h"
#include "ui/CtbThumbnail.h"
#include "ui/CtbToolEvent.h"

namespace striptest {

inline plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

using testsupport::Pump;

// The strip in a 2D window, painted by the window's own paint sequence: the background colour
// at the start of a paint, the strip as the content, the selection tool over it.
class StripWindow : public Ctx2DWnd, public CtbImageStrip {
 public:
  StripWindow(CtbSubKernel* kernel, CtbPreferencesKernel* preferences) : m_kernel(kernel), m_preferences(preferences) {}
  ~StripWindow() override { DestroyWindow(); }

  CtxWnd* GetStripWindow() override { return this; }
  CtbSubKernel* GetKernel() override { return m_kernel; }
  CtbPreferencesKernel* GetPreferencesKernel() override { return m_preferences; }
  bool IsShotShown(int shotId) override { return hidden.count(shotId) == 0; }
  int HitTest(const CtbPoint& point, std::vector<int>& ids) override { return HitStrip(point, ids); }
  void OnTrackedRect(const CtbRect& rect, CtbToolEvent&) override { SelectInRect(rect); }
  CtbTool* GetTool() override { return tool; }
  void OnResize(int, int) override { OnStripResized(); }
  void OnPaintBegin() override { GetDraw()->SetBackgroundColor(GetBackgroundColor()); }
  void Draw(Ctb2DDraw& draw) override { DrawStrip(draw); }

  // The painted pixel at a client point.
  uint32_t Pixel(int x, int y) { return GetWindow()->GetImage()->Pixel(x, y); }

  CtbTool* tool = nullptr;
  std::set<int> hidden;

 private:
  CtbSubKernel* m_kernel;
  CtbPreferencesKernel* m_preferences;
};

class Selector : public CtbImageStripToolSelect {
 public:
  Selector(CtbSubKernel* kernel, bool move, bool toggle) : CtbImageStripToolSelect(move, toggle), m_kernel(kernel) {}
  CtbSubKernel* GetKernel() override { return m_kernel; }
  // The window draws the tool of its current interaction over the strip.
  CtbTool* GetHandlingTool(CtbView*) override { return this; }

 private:
  CtbSubKernel* m_kernel;
};

// Stored pixels of the colours the tests paint with.
constexpr uint32_t kRedPixel = 0xFF0000;
constexpr uint32_t kGreenPixel = 0x00FF00;
constexpr uint32_t kBluePixel = 0x0000FF;
constexpr uint32_t kBackgroundPixel = 0x808080;

// A project with a strip window of the given client size.
class StripFixture : public testing::Test {
 protected:
  StripFixture() : kernel(false) {
    kernel.SetActionOwner(&kernel);
    kernel.Bind(&kernel, &server, &preferences);
    preferences.Bind(&kernel, &server, &preferences);
  }
  ~StripFixture() override {
    strip.reset();
    plat::ResetKeyboard();
    if (System().GetCapture()) System().ReleaseCapture();
    Pump();
  }

  // Hidden until the first paint, so that pictures placed before it keep the first label height.
  void OpenStrip(int width, int height) {
    strip = std::make_unique<StripWindow>(&kernel, &preferences);
    ASSERT_TRUE(strip->Create(0, nullptr, CtbRect(0, 0, width, height), 0));
  }

  // A solid picture file of the given size with a 4 x 4 marker of another colour in its top-left
  // corner.
  std::string WriteImage(const std::string& name, int width, int height, CtbColor fill,
                         CtbColor marker = CtbColor(255, 255, 255)) {
    CtbImageT<CtbColor> image(width, height);
    unsigned char** rows = image.GetRows();
    for (int y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<CtbColor*>(rows[y]);
      for (int x = 0; x < width; ++x) row[x] = x < 4 && y < 4 ? marker : fill;
    }
    const std::string path = folder.File(name);
    CtbBMPSaver saver;
    EXPECT_TRUE(saver.Save(&image, path));
    return path;
  }

  // Files a shot of that picture in the project without telling anyone.
  int AddShot(const std::string& path, int viewUp = 0) {
    auto* shot = new CtbShot();
    shot->SetImageFile(CtbString(path), 0);
    shot->SetViewUp(viewUp);
    shot->id = kernel.GetDatabase()->AddShot(shot, false);
    return shot->id;
  }

  CtbShot* Shot(int id) { return kernel.GetDatabase()->GetShot(id); }
  CtbRect RectOf(int id) {
    CtbRect r;
    EXPECT_TRUE(strip->GetThumbnailRect(id, r));
    return r;
  }
  void Paint() {
    strip->GetWindow()->Show(true);
    strip->GetWindow()->Invalidate();
    Pump();
  }
  std::vector<int> Selection() {
    std::vector<int> ids;
    for (CtbDequeIterator<int> it = kernel.GetSelection(1); !it.IsDone(); it.Next()) ids.push_back(it.Current());
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  testsupport::TempFolder folder;
  CtbDataServer server;
  CtbKernel kernel;
  CtbPreferencesKernel preferences;
  std::unique_ptr<StripWindow> strip;
};

}  // namespace striptest
