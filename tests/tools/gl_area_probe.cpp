// Attaches an OpenGL area to a child window on the X11 back end (run it under a virtual server):
// checks the pixel format the scoring rule picks among the display's configurations, clears,
// draws and presents a frame (read back with glReadPixels and from the server), and draws an
// exclusive-or band twice, which must leave the frame as it was.
// Prints one line per check; exits 0 when all pass, 1 otherwise, 2 without a usable display.
#include <GL/gl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/PlatGl.h"
#include "platform/Window.h"
#include "platform/WindowX11.h"
#include "tests/support/ProbeStart.h"
#include "ui/CtbTool.h"
#include "ui/CtbglArea.h"
#include "ui/CtxWnd.h"
#include "ui/CtxglContext.h"
#include "tests/support/XorRectTool.h"

// Mesa's GLX driver and its compiler keep allocations for the life of the process, and its
// libraries have no frame pointers, so the leak checker cannot tell their allocations from ours
// (the slow unwinder deadlocks inside the compiler's allocations). Our side of the OpenGL area is
// leak-checked by the off-screen tests.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using testsupport::Check;
using testsupport::PumpFor;

class PlainWindow : public CtxWnd {
 public:
  CtbTool* GetTool() override { return &tool; }
  CtbTool tool;
};

// Dark blue, with a green square over the middle half.
class SceneArea : public CtbglArea {
 public:
  void OnAfterAttach() override { glClearColor(0.0f, 0.0f, 0.5f, 1.0f); }
  void DrawScene() override {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3ub(0, 200, 0);
    glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
  }
};

using XorBand = testsupport::XorRectTool;


std::vector<uint8_t> ReadFrame(GLenum buffer, int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  glReadBuffer(buffer);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

std::string Rgb(const std::vector<uint8_t>& frame, int width, int x, int y) {
  const uint8_t* p = &frame[(static_cast<size_t>(y) * width + x) * 4];
  return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

}  // namespace

int main() {
  plat::WindowSystem& system = plat::WindowSystem::Current();
  plat::X11Backend* x11 = testsupport::OpenX(system);
  if (!x11) return 2;

  constexpr int kWidth = 160, kHeight = 120, kLeft = 40, kTop = 30;
  PlainWindow frame, host;
  bool ok = Check(frame.Create(plat::kWindowVisible, nullptr, CtbRect(0, 0, 320, 240), 0) &&
                      host.Create(plat::kWindowChild | plat::kWindowVisible, &frame,
                                  CtbRect(kLeft, kTop, kLeft + kWidth, kTop + kHeight), 1),
                  "windows created");
  if (!ok) return 1;
  PumpFor(system, 5);

  {
    SceneArea area;
    ok &= Check(area.Attach(&host), "the area attaches");
    plat::GlDevice* dc = area.GetDC();
    if (!ok || !dc) return 1;

    // The rule's pick: the best score, the highest index among equals.
    const int count = dc->DescribePixelFormat(1, nullptr);
    int bestScore = 0, bestIndex = 0;
    for (int i = count; i >= 1; --i) {
      plat::GlPixelFormat f;
      dc->DescribePixelFormat(i, &f);
      const int score = CtxglDisplay::ScorePixelFormat(f);
      if (score > bestScore) {
        bestScore = score;
        bestIndex = i;
      }
    }
    plat::GlPixelFormat chosen;
    dc->DescribePixelFormat(dc->GetPixelFormat(), &chosen);
    ok &= Check(count > 0 && dc->GetPixelFormat() == bestIndex,
                "format " + std::to_string(dc->GetPixelFormat()) + " of " + std::to_string(count) +
                    " has the best score " + std::to_string(bestScore));
    GLint depthBits = 0;
    GLboolean doubleBuffered = GL_FALSE;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    ok &= Check((chosen.flags & plat::kPfdDoubleBuffer) && doubleBuffered && chosen.depthBits >= 24 && depthBits >= 24,
                "double-buffered with " + std::to_string(depthBits) + " depth bits");
    auto* context = dynamic_cast<CtxglContext*>(area.GetGlContext());
    ok &= Check(context && context->IsDoubleBuffered(), "the context knows it is double-buffered");

    area.Resize(kWidth, kHeight);
    area.Paint(CtbRect(0, 0, kWidth, kHeight));
    // The swap copies the back buffer to the window and keeps it.
    const std::vector<uint8_t> front = ReadFrame(GL_BACK, kWidth, kHeight);
    ok &= Check(Rgb(front, kWidth, 80, 60) == "0,200,0" && Rgb(front, kWidth, 3, 3) == "0,0,128",
                "presented frame: centre " + Rgb(front, kWidth, 80, 60) + ", corner " + Rgb(front, kWidth, 3, 3));
    x11->Sync();
    std::unique_ptr<plat::GdiBitmap> shown = x11->ReadBack(*frame.GetWindow());
    ok &= Check(shown && shown->Pixel(kLeft + 80, kTop + 60) == 0x00C800 && shown->Pixel(kLeft + 3, kTop + 3) == 0x000080,
                "the server shows it in the window");

    const std::vector<uint8_t> before = ReadFrame(GL_BACK, kWidth, kHeight);
    XorBand band(10, 10, 100, 70);
    const CtbglArea::Tools tools{&band};
    area.PaintWithTools(CtbRect(), tools);
    const std::vector<uint8_t> banded = ReadFrame(GL_BACK, kWidth, kHeight);
    x11->Sync();
    shown = x11->ReadBack(*frame.GetWindow());
    ok &= Check(shown && shown->Pixel(kLeft + 10, kTop + 10) == 0xFFFF7F, "the server shows the band");
    // The band's top left corner: window row 10 is OpenGL row kHeight - 11.
    ok &= Check(Rgb(banded, kWidth, 10, kHeight - 11) == "255,255,127",
                "the band inverts the frame (" + Rgb(banded, kWidth, 10, kHeight - 11) + ")");
    area.PaintWithTools(CtbRect(), tools);
    ok &= Check(ReadFrame(GL_BACK, kWidth, kHeight) == before, "a band drawn twice leaves the frame unchanged");
    x11->Sync();
    shown = x11->ReadBack(*frame.GetWindow());
    ok &= Check(shown && shown->Pixel(kLeft + 10, kTop + 10) == 0x000080, "and so does the server's window");

    area.Detach();
    ok &= Check(area.IsDetached() && !area.GetDC() && !plat::GlGetCurrentContext(), "detached");
  }
  host.DestroyWindow();
  frame.DestroyWindow();
  system.SetBackend(nullptr);
  return ok ? 0 : 1;
}
