#pragma once
// A dialog built without any resource: it writes its template into memory, creates its window
// from it and runs its own modal loop with an idle hook. The window hosts exactly one widget (in
// the wizard, the modal widget that swaps the pages). The wizard's main dialog is one, so DoModal
// with RunModalLoop is the program's main loop.
//
// The modal loop differs from the class library's own only by calling OnIdle once when the queue
// first runs empty and after every message that ends idleness. Idle processing repeats while the
// dialog answers the kick-idle message with non-zero (its idle count rises each time).
//
// Template: style, extended style, item count (0), x, y, width, height in dialog units, menu 0,
// window class 0, then the caption in UTF-16 with its terminating zero: 22 + 2n bytes,
// little-endian. Pixels become dialog units by 2/3 across and 8/13 down (a base unit of 6 by 13
// pixels) and back.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CtbRect.h"
#include "core/CtbString.h"
#include "platform/Window.h"
#include "ui/CtkMessageFilter.h"

class CtbPane;
class CtkMenu;
namespace plat {
struct Icon;
}

// What the dialog needs of the widget it hosts (the widget library implements it).
class CtkHostedWidget {
 public:
  virtual ~CtkHostedWidget() = default;
  // Creates the widget's window in the parent (flags of plat: 5 is a visible child).
  virtual bool CreateWidget(int flags, plat::Window* parent, const CtbRect& rect, int controlId) = 0;
  virtual plat::Window* GetWidgetWindow() const = 0;
  virtual void DestroyWidget() = 0;
  virtual void SetSize(int width, int height, bool invalidateFirst) = 0;
  // The settings group the widget edits.
  virtual void SetDataId(int id) = 0;
  virtual CtbPane* GetPane() = 0;
  // A modal widget closes and confirms itself; for any other widget the dialog ends.
  virtual bool IsModalWidget() const { return false; }
  virtual void Close() {}
  virtual void OnOk() {}
};

class CtkDialog : public plat::WindowHandler, public CtkPreTranslator {
 public:
  // Window styles of the template.
  enum : uint32_t {
    kStylePopup = plat::kStylePopup,
    kStyleVisible = plat::kStyleVisible,
    kStyleCaption = plat::kStyleCaption,
    kStyleSysMenu = plat::kStyleSysMenu,
    kStyleMinimizeBox = plat::kStyleMinimizeBox,
    kStyleMaximizeBox = plat::kStyleMaximizeBox,
    kStyleModalFrame = 0x00000080u,
    kStyleNoIdleMessage = 0x00000100u,
  };
  enum : uint32_t { kExStyleModalFrame = 1 };
  // Dialog results.
  enum : int { kIdOk = 1, kIdCancel = 2 };
  // Modal-loop flags.
  enum : unsigned { kLoopShowOnIdle = 0x1, kLoopNoIdleMessage = 0x2, kLoopNoKickIdle = 0x4 };
  // The cursor over the dialog (the program's arrow).
  enum : int { kArrowCursor = 10005 };
  // System commands of the system menu.
  enum : int {
    kScSize = 0xF000,
    kScMove = 0xF010,
    kScMinimize = 0xF020,
    kScMaximize = 0xF030,
    kScClose = 0xF060,
    kScRestore = 0xF120,
  };

  // Popup, visible, caption and modal frame; 300 by 300 dialog units at 0, 0.
  CtkDialog(int dataId, CtkHostedWidget* widget, plat::Window* parent);
  // The rectangle in pixels; style 0 takes the first form's style with a system menu.
  CtkDialog(int dataId, CtkHostedWidget* widget, const CtbRect& rect, uint32_t style, plat::Window* parent);
  // Destroys the window when it still exists, and deletes the hosted widget.
  ~CtkDialog() override;
  CtkDialog(const CtkDialog&) = delete;
  CtkDialog& operator=(const CtkDialog&) = delete;

  // Called when the queue first runs empty and after every message that ends idleness.
  virtual void OnIdle() {}
  virtual void SetIconResource(int id) { m_iconResource = id; }
  virtual void SetIconFile(const CtbString& path) { m_iconFile = path; }
  // What the dialog does with the kick-idle message (idle count): 0 stops idle processing.
  virtual intptr_t OnKickIdle(int idleCount);
  // Keys seen before dispatch: Escape (or Cancel) closes, consumed; Return confirms and is still
  // dispatched. Other key and mouse messages go through the application's dialog-box message
  // filter. True when the message is consumed.
  bool PreTranslateMessage(const plat::WindowMessage& message) override;

  // Builds the template and creates the window without running it, titled with the caption and
  // owned by the parent, and moves the focus into it: 1 when the window exists, 0 when creation
  // failed, -1 when the template could not be built.
  int Create(const CtbString& caption);
  // Runs the loop until EndDialog, then enables the owner again and destroys the window: 0 when
  // the dialog ended with OK, 1 otherwise.
  int DoModal();
  int RunModalLoop(unsigned flags);
  // Ends the loop with the result. The modal loops run over this one while its own runs (a file
  // window opened from it, a message box) end as well, cancelled.
  void EndDialog(int result);
  void EndDialogOk(bool ok) { EndDialog(ok ? kIdOk : kIdCancel); }
  // The hosted widget's window first, then the dialog's.
  void DestroyWindow();
  // The system menu (one submenu: Restore, Move, Size, Minimize, Maximize, Close); Alt+Space
  // anywhere in the dialog shows it at the dialog's corner, after the init-menu message.
  std::unique_ptr<CtkMenu> BuildSystemMenu() const;
  void ShowSystemMenu();

  CtkHostedWidget* GetWidget() const { return m_widget; }
  // The icons loaded when the window was made (null when none loaded).
  const plat::Icon* GetBigIcon() const { return m_bigIcon.get(); }
  const plat::Icon* GetSmallIcon() const { return m_smallIcon.get(); }
  plat::Window* GetWindow() const { return m_window; }
  bool ContinueModal() const { return m_continueModal; }
  int GetModalResult() const { return m_modalResult; }
  // The cursor resource the dialog last showed; 0 before.
  int GetShownCursor() const { return m_cursor; }
  // The template header fields.
  uint32_t GetStyle() const { return m_style; }
  uint32_t GetExStyle() const { return m_exStyle; }
  int16_t GetX() const { return m_x; }
  int16_t GetY() const { return m_y; }
  int16_t GetWidth() const { return m_width; }
  int16_t GetHeight() const { return m_height; }
  // The template for a caption.
  std::vector<uint8_t> BuildTemplate(const CtbString& caption) const;
  // Dialog units of a pixel rectangle, and pixels of the dialog's size.
  static int16_t PixelsToUnitsX(int pixels) { return static_cast<int16_t>((pixels + 1) * 0.6666666666666666); }
  static int16_t PixelsToUnitsY(int pixels) { return static_cast<int16_t>((pixels + 1) * 0.6153846153846154); }
  static int UnitsToPixelsX(int units) { return (units * 6 + 2) / 4; }
  static int UnitsToPixelsY(int units) { return (units * 13 + 4) / 8; }

  intptr_t OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) override;

 protected:
  // Creates the hosted widget over the client area, then loads the icons (32 and 16 pixels) from
  // the icon file or the icon resource and sets them on the window (the big one for both when the
  // small one does not load); no focus is set (false).
  virtual bool OnInitDialog();

 private:
  void CloseLikeEscape();
  // Gets, pre-translates and dispatches one message; false when the loop must end (quit, or no
  // input can come any more).
  bool PumpMessage(plat::WindowMessage& message, bool& quit);
  bool IsIdleMessage(const plat::WindowMessage& message);

  CtkHostedWidget* m_widget;
  uint32_t m_style = 0;
  uint32_t m_exStyle = kExStyleModalFrame;
  int16_t m_x = 0, m_y = 0, m_width = 0, m_height = 0;
  plat::Window* m_owner = nullptr;
  bool m_disabledOwner = false;
  // The focus before the dialog, given back when it ends.
  plat::Window* m_previousFocus = nullptr;
  plat::Window* m_parent;
  int m_iconResource = -1;
  CtbString m_iconFile;
  std::unique_ptr<plat::Icon> m_bigIcon;
  std::unique_ptr<plat::Icon> m_smallIcon;
  plat::Window* m_window = nullptr;
  bool m_continueModal = false;
  bool m_inModalLoop = false;
  int m_modalResult = -1;
  int m_cursor = 0;
  // The last mouse move, for telling repeated moves from ones that end idleness.
  plat::WindowMessage m_lastMouseMove;
};
