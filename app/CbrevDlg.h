#pragma once
// The wizard's window: a modal dialog of 600 by 480 pixels above the host program's window, whose
// whole client area is the page set. It also answers the kernels' questions: every message prompt
// published while the wizard runs is shown in a message box and the answer written back into the
// notice; requests to confirm overwriting a file are answered yes without a box (the pages ask
// their own question before they save).
//
// Keys: Escape, the caption's close box and Alt+F4 ask the page set to close, which asks "Are you
// sure you want to quit?"; Enter asks it to confirm, which it always refuses.
#include "core/CtbNotifier.h"
#include "ui/CtkDialog.h"

class CbrevModalWidget;

class CbrevDlg : public CtkDialog, public CtbSubscriber {
 public:
  enum : int { kWidth = 600, kHeight = 480 };
  // Notice domains the dialog answers.
  enum : int { kPromptDomain = 1000003, kOverwriteDomain = 1000009 };
  enum : int { kTitleMessage = 20000000, kAttentionMessage = 14000010 };
  static constexpr uint32_t kDialogStyle = kStylePopup | kStyleVisible | kStyleCaption | kStyleSysMenu |
                                           kStyleMinimizeBox | kStyleModalFrame;

  explicit CbrevDlg(plat::Window* parent);
  // With a page set of the caller's making (taken).
  CbrevDlg(plat::Window* parent, CbrevModalWidget* pageSet);
  ~CbrevDlg() override;

  // Makes the window and runs it until the page set ends it; the modal result, -1 when the window
  // could not be made.
  int RunModal();
  CbrevModalWidget* GetPageSet() const;

  // Hover tracking of the views under the cursor, as at every idle moment of the modal loop; the
  // pages' message pump runs it too.
  void RunIdleTracking();
  void OnIdle() override { RunIdleTracking(); }

  void Notify(CtbNotifier* notifier) override;
  intptr_t OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) override;
  // A key release anywhere in the window reaches the shown load page's hidden key sequence, then
  // goes on as usual. The wizard's application hands every one over before translation
  // (CbrevApp::PreTranslateMessage); without it, the dialog's own translation does.
  void HearKeyUp(const plat::WindowMessage& message);
  bool PreTranslateMessage(const plat::WindowMessage& message) override;

 protected:
  bool OnInitDialog() override;

 private:
  void AnswerPrompt(CtbNotifier* notifier);
};
