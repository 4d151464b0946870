/*
 * Routes a message before its dispatch: to the running application if there is one, otherwise from
 * the window it is aimed at up through parents and owners. Filter calls go to the application
 * alone.
 */
#include "ui/CtkMessageFilter.h"

#include "platform/Window.h"
#include "ui/CtxApplication.h"

bool CtkOwnKeysWidget::TakesKey(int) const { return true; }

bool CtkOwnKeysWidget::IsCancelKey(int virtualKey) {
  return virtualKey == plat::kVkEscape || virtualKey == plat::kVkCancel;
}

bool CtkWalkPreTranslateTree(const plat::WindowMessage& message) {
  plat::WindowSystem& system = plat::WindowSystem::Current();
  // A message aimed at no window ends the walk at once, unconsumed.
  for (plat::Window* w = message.window; w && system.IsWindow(w); w = w->GetParentOrOwner()) {
    if (auto* translator = dynamic_cast<CtkPreTranslator*>(w->GetHandler())) {
      if (translator->PreTranslateMessage(message)) return true;
    }
  }
  return false;
}

bool CtkPreTranslateMessage(const plat::WindowMessage& message) {
  if (CtkApplication* app = CtkApplication::GetApp()) return app->PreTranslateMessage(message);
  return CtkWalkPreTranslateTree(message);
}

bool CtkCallMessageFilter(int code, const plat::WindowMessage& message) {
  CtkApplication* app = CtkApplication::GetApp();
  return app && app->ProcessMessageFilter(code, message);
}
