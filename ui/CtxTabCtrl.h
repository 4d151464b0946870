#pragma once
// A property sheet run as a floating tool window: its close box hides it instead of closing it,
// and showing it brings the active page's widgets up to date.
#include "ui/CtxPageContainer.h"

class CtxTabCtrl : public CtxPageContainer {
 public:
  using CtxPageContainer::CtxPageContainer;

  // A modeless sheet: popup, caption, system menu, context help and modal frame, as a tool
  // window. False, and no window, when it could not be made.
  bool Create(plat::Window* parent);

 protected:
  void OnSysCommand(unsigned command) override;
  void OnShowWindow(bool shown) override;
};
