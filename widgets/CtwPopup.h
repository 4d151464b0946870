#pragma once
// A floating frame that shows a widget (the content) next to an anchor widget: below it, to its
// right, over it or centred on it, and kept on the screen. The frame is a popup window of the
// window layer owned by the content's top-level window: it takes neither the activation nor the
// focus from it, and on a display it is a window the window manager leaves alone.
//
// Showing moves the content's window into the frame; closing hides it, moves it back into the
// window it came from (where it was) and destroys the frame. A press outside the frame (and the
// popups it owns), Escape and the application losing the activation close it through the
// content's ClosePopup, as does the content's destruction. The object deletes itself when its
// frame is destroyed, and when showing fails; widgets make and keep it through OpenPopup.
//
// Placement: a mode's position that would leave the screen at the right or the bottom is replaced
// by that mode's fallback on that axis (the popup then opens to the other side of the anchor);
// what still does not fit is pushed back inside, and nothing starts left of or above the screen,
// so a popup larger than the screen sits at its top-left corner.
#include "core/CtbPoint.h"
#include "core/CtbRect.h"
#include "core/CtbSize.h"
#include "platform/WindowTree.h"
#include "ui/CtkMessageFilter.h"
#include "ui/CtxWnd.h"

class CtwWidget;

class CtwPopup : public plat::WindowHandler, public CtkPopupWindow, public CtkPreTranslator {
 public:
  // Placement modes; modes above kByParent place as kBelow.
  enum Mode : int { kBelow = 0, kRight = 1, kOver = 2, kCentred = 3, kByParent = 4 };

  // Made with new; Show either shows it or deletes it.
  explicit CtwPopup(int mode = kBelow, bool fitToLayout = false) : m_mode(mode), m_fitToLayout(fitToLayout) {}
  CtwPopup(const CtwPopup&) = delete;
  CtwPopup& operator=(const CtwPopup&) = delete;

  void SetPlacement(int mode) { m_mode = mode; }
  int GetPlacement() const { return m_mode; }
  // With the flag, a content with a layout is fitted to one column before it is measured.
  void SetFitToLayout(bool fit) { m_fitToLayout = fit; }
  bool GetFitToLayout() const { return m_fitToLayout; }

  // Shows the content in a new frame next to the anchor (the content's own place without an
  // anchor). False when there is no content or the frame cannot be made: the object is then
  // deleted and the content stays where it was.
  bool Show(CtwWidget* content, CtwWidget* anchor);
  // Hides the content, gives it back to its former parent window and destroys the frame, which
  // deletes the object. Nothing while closing already; a popup never shown is just deleted.
  void Close();

  CtwWidget* GetContent() const { return m_content; }
  // The frame window; null before Show.
  plat::Window* GetFrame() const { return m_frame; }

  // The top-left corner of a popup of the size for an anchor (screen coordinates) on a screen of
  // the size, by a resolved mode (0 to 3).
  static CtbPoint Place(int mode, const CtbRect& anchor, const CtbSize& popup, const CtbSize& screen);
  // kByParent: to the right when the anchor's parent widget is taller than wide, else below; modes
  // above it: below.
  static int ResolveMode(int mode, CtwWidget* anchor);

  // The frame's messages: the user turning away from it closes the popup; its destruction deletes
  // the object.
  intptr_t OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) override;
  // In focus messages the frame stands for its content.
  CtxWnd* GetPopupOwner() const override;
  // Escape pressed in the popup closes it, and goes no further.
  bool PreTranslateMessage(const plat::WindowMessage& message) override;

 private:
  ~CtwPopup() override = default;

  CtwWidget* m_content = nullptr;
  int m_mode;
  bool m_fitToLayout;
  plat::Window* m_formerParent = nullptr;
  plat::GdiBox m_formerRect;
  bool m_closing = false;
  plat::Window* m_frame = nullptr;
};
