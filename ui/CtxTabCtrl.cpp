#include "ui/CtxTabCtrl.h"

#include "ui/CtbWidget.h"
#include "ui/CtxPage.h"

bool CtxTabCtrl::Create(plat::Window* parent) {
  return CreateSheet(parent, kStylePopup | kStyleCaption | kStyleSysMenu | kStyleContextHelp | kStyleModalFrame,
                     kExStyleToolWindow);
}

void CtxTabCtrl::OnSysCommand(unsigned command) {
  if (command == plat::kScClose) Show(false);
  else CtxPageContainer::OnSysCommand(command);
}

void CtxTabCtrl::OnShowWindow(bool shown) {
  CtxPageContainer::OnShowWindow(shown);
  if (!shown) return;
  if (CtxPage* page = GetActiveCtxPage()) page->UpdateWidgets(CtbWidget::kRefreshAll);
}
