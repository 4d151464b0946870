/*
 * Carries one wizard run from start to end. InitInstance sets up the framework and the texts,
 * reads the command line and looks up the host window. Only with a host does RunWizard build the
 * document, the icons, the hidden frame and the dialog, in that order; it then takes down the
 * dialog first, the document next and the frame last. While the dialog's modal loop runs,
 * PreTranslateMessage shows it the messages before normal handling.
 */
#include "app/CbrevApp.h"

#include <unistd.h>

#include <new>

#include "app/CbrevCommandLineInfo.h"
#include "app/CbrevDlg.h"
#include "app/CbrevDoc.h"
#include "app/CbrevResources.h"
#include "core/CtbMessageFormat.h"
#include "core/CtbMessageServer.h"
#include "core/CtbPath.h"
#include "kernel/CtbPreferencesKernel.h"
#include "platform/PlatIcon.h"
#include "platform/PlatMessagePrompter.h"
#include "platform/Window.h"
#include "ui/CtkFrameWnd.h"
#include "ui/CtxMessagePrompter.h"

CbrevDoc* g_pDocument = nullptr;
CbrevDlg* g_pDialog = nullptr;

namespace {

constexpr const char* kNoHostText = "Unable to find host application.";

// An empty folder gives the bare name, a path relative to the current directory. Otherwise a slash
// is added only where it is missing: "/opt/v" and "/opt/v/" both give "/opt/v/custom.ico".
CtbString InFolder(const CtbString& folder, const char* name) {
  CtbString path = folder;
  if (!path.IsEmpty() && path[path.GetLength() - 1] != u'/') path += CtbString("/");
  path += CtbString(name);
  return path;
}

}  // namespace

CbrevApp::CbrevApp() = default;

// RunWizard resets the frame when it ends normally, so this covers a frame left behind by an
// exception. The window goes while the icons, whose bare pointers it was sent, still exist, since
// members are destroyed after this body.
CbrevApp::~CbrevApp() {
  if (m_frame && m_frame->GetWindow()) plat::WindowSystem::Current().DestroyWindow(m_frame->GetWindow());
}

// The cast gives null both when no application runs and when the running one is of another class.
CbrevApp* CbrevApp::GetApp() { return dynamic_cast<CbrevApp*>(CtxWidgetServer::GetApp()); }

CtbString CbrevApp::GetProgramFolder() const {
  return m_programFolder.IsEmpty() ? CtbPath::GetModuleDirectory() : m_programFolder;
}

plat::Window* CbrevApp::GetMainWindow() { return m_frame ? m_frame->GetWindow() : nullptr; }

bool CbrevApp::PreTranslateMessage(const plat::WindowMessage& message) {
  plat::WindowSystem& system = plat::WindowSystem::Current();
  // A queued message can outlive its window, so the window is checked before its top level is
  // asked for. Messages under any other top-level handler fail the cast and just go on to the base
  // class.
  if (message.window && system.IsWindow(message.window)) {
    if (auto* dialog = dynamic_cast<CbrevDlg*>(message.window->GetTopLevel()->GetHandler())) dialog->HearKeyUp(message);
  }
  return CtxApplication::PreTranslateMessage(message);
}

void CbrevApp::LoadMessageTexts() {
  CtbMessageServer::GetInstance().LoadFile(InFolder(GetProgramFolder(), kMessageFile));
  // A missing or incomplete file gives the built-in English texts, and the user is told.
  ValidateMessageTable();
}

void CbrevApp::LoadIcons() {
  const CtbString path = InFolder(GetProgramFolder(), kIconFile);
  const std::string file = path.ToStdString();
  if (access(file.c_str(), R_OK) == 0) {
    // A file that is no icon leaves the icons null.
    m_bigIcon = plat::LoadIconFile(file, 32);
    m_smallIcon = plat::LoadIconFile(file, 16);
  } else {
    m_bigIcon = plat::LoadIconResource(kIconResource, 32);
    m_smallIcon = plat::LoadIconResource(kIconResource, 16);
  }
}

bool CbrevApp::RunWizard(plat::Window* host) {
  plat::WindowSystem& system = plat::WindowSystem::Current();
  std::unique_ptr<CbrevDoc> document = std::make_unique<CbrevDoc>();
  g_pDocument = document.get();
  // The pages' widgets reach the kernel through the application.
  SetDataServer(&document->GetKernel());

  LoadIcons();
  // The hidden frame: the framework's main window, never shown.
  m_frame = std::make_unique<CtkFrameWnd>();
  if (m_frame->Create(CtbString(""), CtbRect(0, 0, 0, 0), 0)) {
    SetMainWindow(m_frame->GetWindow());
    // Without a small icon the big one serves for both. The message's first parameter is 1 for the
    // big icon and 0 for the small one.
    const plat::Icon* small = m_smallIcon ? m_smallIcon.get() : m_bigIcon.get();
    system.SendMessage(m_frame->GetWindow(), plat::kWmSetIcon, 1, reinterpret_cast<plat::LParam>(m_bigIcon.get()));
    system.SendMessage(m_frame->GetWindow(), plat::kWmSetIcon, 0, reinterpret_cast<plat::LParam>(small));
  }

  {
    // The inner block deletes the dialog at its closing brace, while the document and the data
    // server are still in place for its pages.
    std::unique_ptr<CbrevDlg> dialog = std::make_unique<CbrevDlg>(host);
    g_pDialog = dialog.get();
    dialog->RunModal();
  }
  // The document writes the settings back as it goes.
  SetDataServer(nullptr);
  // Deleted only once the application no longer points at the document's kernel.
  document.reset();
  if (m_frame->GetWindow()) system.DestroyWindow(m_frame->GetWindow());
  SetMainWindow(nullptr);
  m_frame.reset();
  return true;
}

bool CbrevApp::InitInstance() {
  // Stands as the result of every early return; only a finished RunWizard changes it to 0.
  m_exitCode = 1;
  // Each way out puts the previous handler back, the catch block before it formats its message.
  const std::new_handler previousHandler = std::set_new_handler(CtbOutOfMemoryHandler);
  try {
    if (CtxApplication::InitInstance() == 0) {
      std::set_new_handler(previousHandler);
      return false;
    }
    RegisterWizardResources();
    // The framework's settings live in the profile named after the product.
    SetProfileName(CtbString(kProductName));
    // Has to come before the title is fetched below, which reads the table filled here.
    LoadMessageTexts();
    SetProductName(CtbString(kProductName));
    // The window's title names the program in its message boxes too.
    SetApplicationName(CtbMessageServer::GetInstance().GetMessage(kTitleMessage));
    Initialize(CtbString(kProductName), CtbString(""), 0);
    CtbPreferencesKernel::GetInstance().GetActivePreferences().SetPreviewModeCylinder(0);

    CbrevCommandLineInfo commandLine;
    commandLine.ParseCommandLine(m_arguments);
    m_files = commandLine.files;

    // With "-hwnd 1234 a.jpg" window 1234 is looked up. A missing or non-numeric handle leaves
    // hostWindow at 0, and 0 is then what is looked up.
    plat::Window* host = plat::WindowSystem::Current().FindWindowByHandle(
        commandLine.hostWindow > 0 ? static_cast<uintptr_t>(commandLine.hostWindow) : 0);
    if (!host) {
      CtxMessagePrompter().Prompt(CtbString(kNoHostText), plat::kPromptIconExclamation, plat::kPromptButtonsOk, 1,
                                  plat::kPromptNoHelpContext);
      std::set_new_handler(previousHandler);
      return false;
    }
    if (RunWizard(host)) m_exitCode = 0;
  } catch (...) {
    std::set_new_handler(previousHandler);
    m_exitCode = 1;
    const CtbString text = FormatMessageText(kInternalErrorMessage, {CtbMessageArgument(CtbString(kProductName))});
    CtxMessagePrompter().Prompt(text, plat::kPromptIconStop, plat::kPromptButtonsOk, 1, plat::kPromptNoHelpContext);
    return false;
  }
  std::set_new_handler(previousHandler);
  return false;
}
