#include "ui/CtxApplication.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "core/CtbPath.h"
#include "platform/Window.h"
#include "platform/WindowPrompter.h"
#include "ui/CtbView.h"
#include "ui/CtkControlBar.h"
#include "ui/CtkFrameWnd.h"
#include "ui/CtkMessageFilter.h"
#include "ui/CtkResources.h"

extern char** environ;

namespace {
const CtbString kPreferencesEntry("Preferences File");
std::string g_opener = "xdg-open";
}  // namespace

void CtkApplication::SetProfileName(const CtbString& name) {
  m_profile = std::make_unique<CtkProfile>(CtkProfile::PathForName(name));
  m_profile->Load();
}

CtkProfile& CtkApplication::GetProfile() {
  if (!m_profile) SetProfileName(CtbString("application"));
  return *m_profile;
}

CtbString CtkApplication::GetProfileString(const CtbString& section, const CtbString& entry,
                                           const CtbString& fallback) {
  return GetProfile().GetString(section, entry, fallback);
}

bool CtkApplication::WriteProfileString(const CtbString& section, const CtbString& entry, const CtbString& value) {
  return GetProfile().WriteString(section, entry, value);
}

int CtkApplication::GetProfileInt(const CtbString& section, const CtbString& entry, int fallback) {
  return GetProfile().GetInt(section, entry, fallback);
}

bool CtkApplication::WriteProfileInt(const CtbString& section, const CtbString& entry, int value) {
  return GetProfile().WriteInt(section, entry, value);
}

CtkApplication* CtkApplication::GetApp() { return dynamic_cast<CtkApplication*>(CtxWidgetServer::GetApp()); }

namespace {
bool IsKeyboardMessage(unsigned message) { return message >= plat::kWmKeyDown && message <= plat::kWmKeyLast; }
}  // namespace

bool CtkApplication::PreTranslateMessage(const plat::WindowMessage& message) {
  if (IsKeyboardMessage(message.message) && message.window) {
    if (const auto* widget = dynamic_cast<const CtkOwnKeysWidget*>(message.window->GetHandler())) {
      // Keys the widget leaves to the windows around it go on to their translation.
      const bool virtualKey = message.message == plat::kWmKeyDown || message.message == plat::kWmKeyUp;
      if (!virtualKey || widget->TakesKey(static_cast<int>(message.wParam))) return false;
    }
  }
  return CtkWalkPreTranslateTree(message);
}

bool CtkApplication::ProcessMessageFilter(int code, const plat::WindowMessage& message) {
  if (code == kFilterMenu || !message.window) return false;
  bool navigation = message.message == plat::kWmChar;
  if (message.message == plat::kWmKeyDown || message.message == plat::kWmKeyUp) {
    switch (static_cast<int>(message.wParam)) {
      case plat::kVkReturn:
      case plat::kVkTab:
      case plat::kVkEscape:
      case plat::kVkLeft:
      case plat::kVkUp:
      case plat::kVkRight:
      case plat::kVkDown:
        navigation = true;
        break;
      default:
        break;
    }
  }
  if (!navigation || !dynamic_cast<CtbView*>(message.window->GetHandler())) return false;
  for (plat::Window* w = message.window->GetParent(); w; w = w->GetParent()) {
    if (dynamic_cast<CtkControlBar*>(w->GetHandler())) {
      plat::WindowSystem::Current().SendMessage(message.window, message.message, message.wParam, message.lParam);
      return true;
    }
  }
  return false;
}

int CtkApplication::RunMessageLoop() {
  plat::WindowSystem& system = plat::WindowSystem::Current();
  plat::WindowMessage message;
  while (system.GetMessage(message)) {
    if (!CtkPreTranslateMessage(message)) system.DispatchMessage(message);
  }
  return message.message == plat::kWmQuit ? static_cast<int>(message.wParam) : 0;
}

CtxApplication::CtxApplication() { CtxWidgetServer::SetApp(this); }

CtxApplication::~CtxApplication() {
  if (m_prompter) {
    plat::MessagePrompter* current = plat::InstallMessagePrompter(nullptr);
    if (current != m_prompter.get()) plat::InstallMessagePrompter(current);
  }
}

CtxApplication* CtxApplication::GetApp() { return dynamic_cast<CtxApplication*>(CtxWidgetServer::GetApp()); }

int CtxApplication::InitInstance() {
  RegisterFrameworkResources();
  const plat::WindowBackend* backend = plat::WindowSystem::Current().GetBackend();
  if (backend && backend->HasDisplay() && !m_prompter) {
    m_prompter = std::make_unique<plat::WindowPrompter>();
    m_prompter->SetTitleSource([this] {
      return std::string(static_cast<const char*>(m_applicationName.IsEmpty() ? GetProductName() : m_applicationName));
    });
    // Another prompter installed before (a test's) stays.
    if (plat::MessagePrompter* previous = plat::InstallMessagePrompter(m_prompter.get())) {
      plat::InstallMessagePrompter(previous);
      m_prompter.reset();
    }
  }
  return OnStart() ? 1 : 0;
}

int CtxApplication::Run() {
  const std::new_handler previous = std::set_new_handler(CtbOutOfMemoryHandler);
  int result = -1;
  try {
    result = RunMessageLoop();
  } catch (...) {
    std::set_new_handler(previous);
    ReportFatalError(GetCurrentDocument());
    return -1;
  }
  std::set_new_handler(previous);
  return result;
}

CtxDocument* CtxApplication::GetCurrentDocument() {
  if (m_mainWindow && plat::WindowSystem::Current().IsWindow(m_mainWindow)) {
    if (auto* frame = dynamic_cast<CtkFrameWnd*>(m_mainWindow->GetHandler())) {
      if (CtxDocument* document = frame->GetActiveDocument()) return document;
    }
  }
  return m_document;
}

void CtxApplication::ReadProfile() {
  AssignPreferencesPath(GetProfileString(CtbString(""), kPreferencesEntry, CtbString("")));
  if (!GetPreferencesPath().IsEmpty()) return;
  CtbString path = CtbPath::GetModuleDirectory();
  if (!path.IsEmpty() && path[path.GetLength() - 1] != u'/') path += u'/';
  path += GetProductName();
  path += CtbString(".ini");
  SetPreferencesPath(path);
}

void CtxApplication::WritePreferencesPath() {
  WriteProfileString(CtbString(""), kPreferencesEntry, GetPreferencesPath());
}

namespace {

bool Spawn(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  // The opener hands the document on and ends; waiting for it avoids a zombie and tells whether
  // it found a program.
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts a program that may run for long without waiting for it: an intermediate child starts it
// and ends at once, so nothing is left to reap.
void SpawnDetached(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    if (fork() == 0) {
      execvp(argv[0], argv.data());
      _exit(127);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
}

}  // namespace

bool CtxLauncher::Open(const CtbString& target) {
  return Spawn({g_opener, static_cast<const char*>(target)});
}

void CtxLauncher::OpenWith(const CtbString& text, const CtbString& program) {
  if (program.IsEmpty()) {
    Open(text);
    return;
  }
  SpawnDetached({static_cast<const char*>(program), static_cast<const char*>(text)});
}

void CtxLauncher::SetOpener(const std::string& program) { g_opener = program; }
