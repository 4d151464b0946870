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
  // A top-level window that floats over its owner (a menu, a tooltip, a drop-down list): it never
  // takes the activation or the focus from the owner, the window manager leaves it alone, and it is
  // told with the cancel-mode message when the user turns away from it (a press outside it,
  // Escape, the application or the owner losing the activation, the owner moving on the screen).
  kWindowPopup = 0x20,
  // A popup the display shows as part of its owner's window while it lies inside that window (a
  // tooltip): whatever reads the owner's window on the screen (a screenshot of it) reads the popup
  // too, which a separate window above it would leave out (undefined, black on X).
  kWindowInsideOwner = 0x40,
  // A top-level window whose size only the program sets (a dialog without a sizing border): the
  // window manager is told it has one size only, and a size the display gives it anyway leaves
  // its client area, and what is painted there, as they were.
  kWindowFixedSize = 0x80,
  // A popup told when the user turns away while it is hidden as well (a tooltip waiting to show:
  // a click before it shows has turned away from it as much as one after).
  kWindowTurnAwayWhileHidden = 0x100,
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
  // The window a top-level window belongs to (a dialog's or a popup's owner; null for none).
  // Owned windows stay above their owner and go away with it.
  Window* GetOwner() const { return m_owner; }
  // The parent, else a popup's owner: the chain pre-translation follows out of a popup.
  Window* GetParentOrOwner() const { return m_parent ? m_parent : IsPopup() ? m_owner : nullptr; }
  Window* GetTopLevel();
  const Window* GetTopLevel() const { return const_cast<Window*>(this)->GetTopLevel(); }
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
  // Whether input can reach the window: it and every ancestor are enabled.
  bool IsInputEnabled() const;
  bool IsPopup() const { return !m_parent && (m_style & kWindowPopup); }
  void Show(bool shown);
  void Enable(bool enabled);
  GdiPoint ClientToScreen(GdiPoint p) const;
  GdiPoint ScreenToClient(GdiPoint p) const;

  // Marks part of the client area (all of it for null) for painting, with the part of every
  // visible child it covers.
  void Invalidate(const GdiBox* rect = nullptr);
  void Validate(const GdiBox* rect = nullptr);
  bool NeedsPaint() const { return !m_invalid.IsEmpty(); }
  const GdiRegion& GetInvalidRegion() const { return m_invalid; }
  // A context over the window's part of its top-level image, limited to what of the window is
  // visible there (its visible region): inside its ancestors, and never over its visible children
  // or the visible windows above it (later siblings of it and of its ancestors). A clip region the
  // program selects only narrows it. The region is set even when nothing is visible (then it
  // clips everything), and so a hidden window (or one on a hidden
  // parent) has a context too: it paints nothing, and its text is measured with the fonts it
  // selects, as windows laid out before they are shown need. Null only while the top-level window
  // has no image (an empty client area).
  std::unique_ptr<GdiDC> GetDC();
  // While a paint message is handled: a context whose visible region is narrowed to the invalid
  // area, which is validated.
  // Null when the window is not shown.
  std::unique_ptr<GdiDC> BeginPaint();
  // The image a top-level window paints into; null for child windows.
  GdiBitmap* GetImage() const { return m_image.get(); }
  // The window's text: a top-level window's title, a control's caption (UTF-8).
  const std::string& GetText() const { return m_text; }
  // A top-level window's back end shows it as the title.
  void SetText(const std::string& text);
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
  // What of the window is visible, in its top-level window's client pixels.
  GdiRegion VisibleRegion() const;
  // The window's box in its top-level window's client pixels.
  GdiBox BoxInTopLevel() const;

  WindowSystem* m_system;
  WindowHandler* m_handler;
  Window* m_parent;
  Window* m_owner = nullptr;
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
