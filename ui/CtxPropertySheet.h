#pragma once
// A floating sheet with a pin button in its top-right corner. Unpinned (auto-hide on, the normal
// pin picture) the sheet is meant to hide when its frame is activated; pinned (auto-hide off, the
// pressed picture) it stays open. Closing it only hides it and unpins it.
#include "ui/CtkFrameWnd.h"
#include "ui/CtkIconButton.h"
#include "ui/CtxTabCtrl.h"

// A frame it is attached to hides it when the frame takes the activation from it, unless pinned.
class CtxPropertySheet : public CtxTabCtrl, public CtkAttachedSheet {
 public:
  enum : int { kPinButtonId = 10019, kPinNormalIcon = 10007, kPinPressedIcon = 10008, kPinSize = 20 };

  using CtxTabCtrl::CtxTabCtrl;

  bool GetAutoHide() const { return m_autoHide; }
  // Stores the flag; the pin shows the pressed picture when the sheet is pinned (auto-hide off).
  void SetAutoHide(bool autoHide);
  CtkIconButton& GetPinButton() { return m_pin; }

  plat::Window* GetSheetWindow() override { return GetWindow(); }
  bool IsAutoHide() override { return m_autoHide; }
  void HideSheet() override { Show(false); }

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id) override;
  void OnSysCommand(unsigned command) override;

 private:
  bool m_autoHide = true;
  CtkIconButton m_pin;
};
