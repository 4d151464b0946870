/*
 * Runs a property page's child window and the data-bound widgets on it. Create makes the window,
 * then the items, then sets up the container. m_window is set by the create message and cleared by
 * the destroy message, so it also tells whether the page has a window.
 */
#include "ui/CtxPage.h"

#include "platform/GdiResources.h"
#include "ui/CtbWidget.h"
#include "ui/CtxWidgetServer.h"

namespace {
plat::WindowSystem& System() { return plat::WindowSystem::Current(); }
}  // namespace

CtxPage::CtxPage(int templateId, const CtbSize& size) : m_templateId(templateId), m_size(size) {}

CtxPage::~CtxPage() { DestroyWindow(); }

bool CtxPage::Create(plat::Window* parent, const CtbRect& rect) {
  if (m_window || !parent) return false;
  // The create message arrives during this call and sets m_window, which is why it can be
  // dereferenced below.
  if (!System().CreateWindow(this, parent, {rect.left, rect.top, rect.right, rect.bottom}, plat::kWindowChild))
    return false;
  CreateItems(*m_window);
  InitContainer();
  return true;
}

void CtxPage::DestroyWindow() {
  if (m_window && System().IsWindow(m_window)) System().DestroyWindow(m_window);
  m_window = nullptr;
}

void CtxPage::Show(bool shown) {
  // A call that changes nothing sends no message, so the container is not shown or hidden twice.
  if (!m_window || m_window->IsVisible() == shown) return;
  m_window->Show(shown);
  System().SendMessage(m_window, plat::kWmShowWindow, shown ? 1 : 0, 0);
}

void CtxPage::UpdateWidgets(int flags) {
  CtxWidgetServer* server = GetWidgetServer();
  if (!server) return;
  // Widgets are refreshed group by group through the application's server; without a server
  // nothing happens.
  for (int group : GetGroups()) server->UpdateWidgets(group, flags);
}

bool CtxPage::IsVisible() { return m_window && m_window->IsVisible(); }

CtxWidgetServer* CtxPage::GetWidgetServer() { return CtxWidgetServer::GetApp(); }

CtbWidget* CtxPage::GetWidget(int controlId) {
  if (!m_window) return nullptr;
  // The first child with the id decides; if its handler is not a CtbWidget the result is null.
  for (plat::Window* child : m_window->GetChildren())
    if (child->GetControlId() == controlId) return dynamic_cast<CtbWidget*>(child->GetHandler());
  return nullptr;
}

void CtxPage::SetLabelText(const CtbString& text) {
  m_caption = text;
  // The sheet draws the tabs.
  if (m_window && m_window->GetParent()) m_window->GetParent()->Invalidate();
}

intptr_t CtxPage::OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) {
  switch (message) {
    case plat::kWmCreate:
      m_window = &window;
      OnWidgetsInitializing();
      return 0;
    case plat::kWmShowWindow:
      ShowContainer(wParam != 0);
      return 0;
    case plat::kWmPaint:
      if (auto dc = window.BeginPaint()) {
        const plat::GdiBox c = window.GetClientRect();
        dc->SetBkColor(plat::GetSysColor(plat::kColorBtnFace));
        dc->FillOpaque(c.left, c.top, c.right, c.bottom);
      }
      return 0;
    case plat::kWmCommand:
      // Commands of the page's items go on to the sheet.
      if (window.GetParent()) return System().SendMessage(window.GetParent(), message, wParam, lParam);
      return 0;
    case plat::kWmDestroy:
      // The window can also go without a call to DestroyWindow. With the pointer cleared, Show
      // does nothing and Create can make a new window.
      m_window = nullptr;
      break;
    default:
      break;
  }
  return System().DefWindowProc(&window, message, wParam, lParam);
}
