/*
 * Gives a window an OpenGL port over a device context owned here, and picks pixel formats by
 * score. Attach makes the device context and keeps it only once the port has accepted it; Detach,
 * which the destructor also runs, undoes this. ChoosePixelFormat ranks the device's formats with
 * ScorePixelFormat.
 */
#include "ui/CtxglDisplay.h"

#include "platform/PlatGl.h"
#include "ui/CtxWnd.h"

namespace {

constexpr int kDoubleBufferBonus = 256;
// Outweighs double buffering at ordinary bit counts: accelerated, single-buffered 24 + 24 bits
// score 1072, generic, double-buffered 32 + 32 only 320.
constexpr int kAcceleratedBonus = 1024;
constexpr int kMinimumDepthBits = 8;

// What the rule first asks the library for.
plat::GlPixelFormat Request() {
  plat::GlPixelFormat request;
  request.size = plat::kGlPixelFormatSize;
  request.version = 1;
  request.flags = plat::kPfdSupportOpenGL | plat::kPfdDrawToWindow | plat::kPfdDoubleBuffer;
  request.pixelType = plat::kPfdTypeRgba;
  request.colorBits = 24;
  request.depthBits = 32;
  request.layerType = plat::kPfdMainPlane;
  return request;
}

}  // namespace

CtxglDisplay::CtxglDisplay() = default;

CtxglDisplay::~CtxglDisplay() { Detach(); }

int CtxglDisplay::ScorePixelFormat(const plat::GlPixelFormat& format) {
  constexpr uint32_t kNeeded = plat::kPfdSupportOpenGL | plat::kPfdDrawToWindow;
  // Both flags must be present, and exactly 8 depth bits still score 0.
  if ((format.flags & kNeeded) != kNeeded || format.depthBits <= kMinimumDepthBits ||
      format.pixelType != plat::kPfdTypeRgba) {
    return 0;
  }
  int score = format.colorBits + format.depthBits;
  if (format.flags & plat::kPfdDoubleBuffer) score += kDoubleBufferBonus;
  if (!(format.flags & plat::kPfdGenericFormat)) score += kAcceleratedBonus;
  return score;
}

int CtxglDisplay::ChoosePixelFormat(plat::GlDevice* dc) {
  if (!dc) return 0;
  const int count = dc->DescribePixelFormat(1, nullptr);
  int candidate = dc->ChoosePixelFormat(Request());
  if (candidate == 0) return 0;
  // Starting at 0 with a strict comparison keeps unusable formats from replacing the library's
  // choice.
  int bestScore = 0;
  for (int index = count; index >= 1; --index) {
    plat::GlPixelFormat format;
    if (dc->DescribePixelFormat(index, &format) == 0) continue;
    const int score = ScorePixelFormat(format);
    if (score > bestScore) {
      candidate = index;
      bestScore = score;
    }
  }
  return candidate;
}

bool CtxglDisplay::Attach(CtxWnd* window, const CtbString* className) {
  if (!window || !window->GetWindow()) return false;
  std::unique_ptr<plat::GlDevice> dc = plat::GlDevice::Create(window->GetWindow());
  if (!dc) return false;
  // A display already attached keeps its device context: the port refuses before it is replaced.
  if (!CtbglPort::Attach(dc.get(), className)) return false;
  m_ownDC = std::move(dc);
  return true;
}

void CtxglDisplay::Detach() {
  // A repeated call, such as the destructor's after an explicit Detach, ends here.
  if (!m_ownDC) return;
  CtbglPort::Detach();
  // The port's pointer is cleared before the device context is deleted, so it is not left
  // dangling.
  if (GetDC() == m_ownDC.get()) ClearDC();
  m_ownDC.reset();
}
