#pragma once
// The tree of windows: each window has a parent (none for a top-level window), children in
// z-order (later ones above earlier ones), a rectangle, style bits, an invalid area and a handler
// that receives its messages. A top-level window owns the image it and its children paint into.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/GdiBitmap.h"
#include "platform/GdiDC.h"
#include "platform/GdiRegion.h"
#include "platform/WindowMessages.h"

namespace plat {

struct Icon;

class Window;
class WindowSystem;

// Receives a window's messages.
class WindowHandler {
 public:
  virtual ~WindowHandler() = default;
  virtual intptr_t OnMessage(Window& window, unsigned message, WParam wParam, LParam lParam) = 0;
};

enum : int {
  kWindowChild = 0x01,
  kWindowVisible = 0x04,
  kWindowDisabled = 0x08,
  kWindowDoubleClicks = 0x10,
};

// Window style bits as dialog templates and recorded window styles hold them.
enum : uint32_t {
  kStylePopup = 0x80000000u,
  kStyleChild = 0x40000000u,
  kStyleVisible = 0x10000000u,
  kStyleCaption = 0x00C00000u,
  kStyleSysMenu = 0x00080000u,
  kStyleThickFrame = 0x00040000u,
  kStyleMinimizeBox = 0x00020000u,
  kStyleMaximizeBox = 0x00010000u,
  kStyleOverlappedWindow = 0x00CF0000u,
  kStyleContextHelp = 0x00002000u,
  kStyleModalFrame = 0x00000080u,
};

class Window {
 public:
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window();

  Window* GetParent() const { return m_parent; }
  Window* GetTopLevel();
  const std::vector<Window*>& GetChildren() const { return m_children; }
  int GetControlId() const { return m_controlId; }
  int GetStyle() const { return m_style; }
  WindowHandler* GetHandler() const { return m_handler; }
  void SetHandler(WindowHandler* handler) { m_handler = handler; }
  // In the parent's client coordinates; a top-level window's in screen coordinates.
  const GdiBox& GetRect() const { return m_rect; }
  GdiBox GetClientRect() const { return {0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top}; }
  void SetRect(const GdiBox& rect);
  bool IsVisible() const;
  bool IsEnabled() const { return !(m_style & kWindowDisabled); }
  void Show(bool shown);
  void Enable(bool enabled);
  GdiPoint ClientToScreen(GdiPoint p) const;
  GdiPoint ScreenToClient(GdiPoint p) const;

  // Marks part of the client area (all of it for null) for painting.
  void Invalidate(const GdiBox* rect = nullptr);
  void Validate(const GdiBox* rect = nullptr);
  bool NeedsPaint() const { return !m_invalid.IsEmpty(); }
  const GdiRegion& GetInvalidRegion() const { return m_invalid; }
  // A context over the window's part of its top-level image, clipped to what of the window is
  // visible there; null when the window is not shown.
  std::unique_ptr<GdiDC> GetDC();
  // While a paint message is handled: a context clipped to the invalid area, which is validated.
  std::unique_ptr<GdiDC> BeginPaint();
  // The image a top-level window paints into; null for child windows.
  GdiBitmap* GetImage() const { return m_image.get(); }
  // The window's text: a top-level window's title, a control's caption (UTF-8).
  const std::string& GetText() const { return m_text; }
  void SetText(const std::string& text) { m_text = text; }
  // The icons a top-level window shows (0 small, 1 big), as the set-icon message gave them; not
  // owned: whoever sent them keeps them alive while they are set.
  const Icon* GetIcon(int which) const { return which == 0 || which == 1 ? m_icons[which] : nullptr; }
  // Whether the caption is drawn active (the non-client activation a window last took).
  bool IsCaptionActive() const { return m_captionActive; }
  // Back-end data of a top-level window.
  uintptr_t GetNativeHandle() const { return m_native; }
  void SetNativeHandle(uintptr_t native) { m_native = native; }

 private:
  friend class WindowSystem;
  Window(WindowSystem* system, WindowHandler* handler, Window* parent, const GdiBox& rect, int style, int controlId);
  void ResizeImage();

  WindowSystem* m_system;
  WindowHandler* m_handler;
  Window* m_parent;
  std::vector<Window*> m_children;
  GdiBox m_rect;
  int m_style;
  int m_controlId;
  GdiRegion m_invalid;
  std::unique_ptr<GdiBitmap> m_image;
  uintptr_t m_native = 0;
  std::string m_text;
  bool m_captionActive = false;
  const Icon* m_icons[2] = {nullptr, nullptr};
};

}  // namespace plat
