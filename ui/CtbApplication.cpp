#include "ui/CtbApplication.h"

#include <new>

#include "core/CtbMessageFormat.h"
#include "core/CtbMessageServer.h"
#include "kernel/CtbPreferencesKernel.h"
#include "ui/CtxMessagePrompter.h"

namespace {
bool g_outOfMemory = false;
constexpr int kOutOfMemoryMessage = 14000006;
constexpr int kInternalErrorMessage = 14000007;
constexpr int kVersionFormatMessage = 14000008;
constexpr int kRescueMessage = 14000009;
}  // namespace

bool CtbIsOutOfMemory() { return g_outOfMemory; }
void CtbSetOutOfMemory(bool outOfMemory) { g_outOfMemory = outOfMemory; }

void CtbOutOfMemoryHandler() {
  g_outOfMemory = true;
  throw std::bad_alloc();
}

CtbApplication::~CtbApplication() {
  if (CtxWidgetServer::GetApp() == this) CtxWidgetServer::SetApp(nullptr);
}

CtbApplication* CtbApplication::GetApp() { return dynamic_cast<CtbApplication*>(CtxWidgetServer::GetApp()); }

void CtbApplication::SetPreferencesPath(const CtbString& path) {
  m_preferencesPath = path;
  WritePreferencesPath();
}

CtbString CtbApplication::GetVersionString() {
  const Version version = GetVersion();
  CtbString text;
  text.Format("%d.%d", static_cast<int>(version[0]), static_cast<int>(version[1]));
  return text;
}

CtbString CtbApplication::GetVersionFormat() {
  return CtbMessageServer::GetInstance().GetMessage(kVersionFormatMessage);
}

bool CtbApplication::Initialize(const CtbString& productName, const CtbString& rescuePath, int) {
  m_productName = productName;
  m_rescuePath = rescuePath;
  ReadProfile();
  CtbPreferencesKernel::GetInstance().Load(m_preferencesPath);
  return true;
}

void CtbApplication::ReportFatalError(CtbDocument* document) {
  // The texts are formats: each is checked against its argument (a translated text that does not
  // fit falls back to the built-in one).
  CtbString text = FormatMessageText(g_outOfMemory ? kOutOfMemoryMessage : kInternalErrorMessage,
                                     {CtbMessageArgument(m_productName)});
  const bool rescue = !m_rescuePath.IsEmpty() && document != nullptr;
  if (rescue) {
    text += CtbString(" ");
    text += FormatMessageText(kRescueMessage, {CtbMessageArgument(m_rescuePath)});
  }
  CtxMessagePrompter().Prompt(text, 0, 0, 1, -1);
  if (rescue) document->SaveRescueCopy(m_rescuePath);
}

void CtbDocument::SaveRescueCopy(const CtbString&) {}

CtxWidgetServer* CtbDocument::GetWidgetServer() { return CtbApplication::GetApp(); }
