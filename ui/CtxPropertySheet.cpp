/*
 * Adds a pin button to the tabbed sheet and makes closing hide it. The pin's click returns as a
 * command that toggles auto-hide; a pressed pin means auto-hide is off.
 */
#include "ui/CtxPropertySheet.h"

bool CtxPropertySheet::OnInitDialog() {
  CtxTabCtrl::OnInitDialog();
  m_pin.Create(GetWindow(), kPinNormalIcon, kPinPressedIcon, CtbRect(0, 0, kPinSize, kPinSize), kPinButtonId);
  // Repeats the stored state now that the pin exists to show it.
  SetAutoHide(m_autoHide);
  if (plat::Window* pin = m_pin.GetWindow()) {
    const int width = GetWindow()->GetClientRect().right;
    pin->SetRect({width - kPinSize - 1, 1, width - 1, 1 + kPinSize});
    pin->Show(true);
  }
  return true;
}

bool CtxPropertySheet::OnCommand(int id) {
  if (id != kPinButtonId) return CtxTabCtrl::OnCommand(id);
  SetAutoHide(!m_autoHide);
  return true;
}

void CtxPropertySheet::OnSysCommand(unsigned command) {
  if (command != plat::kScClose) {
    CtxTabCtrl::OnSysCommand(command);
    return;
  }
  Show(false);
  // A sheet closed while pinned is unpinned when shown again.
  SetAutoHide(true);
}

void CtxPropertySheet::SetAutoHide(bool autoHide) {
  m_autoHide = autoHide;
  if (m_pin.GetWindow()) m_pin.SetPressed(!autoHide);
}
