#include "app/pages/CbrevPageLoad.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/CbrevApp.h"
#include "app/CbrevDoc.h"
#include "app/CbrevLoadFiles.h"
#include "app/CbrevPrefsDlg.h"
#include "app/CbrevRegistry.h"
#include "app/CbrevStitchRun.h"
#include "app/CbrevWaitCursor.h"
#include "app/views/CbrevImageStrip.h"
#include "core/CtbMessageServer.h"
#include "core/CtbPath.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "kernel/CtbKernelNotifiers.h"
#include "mosaic/CshotKernelNotifiers.h"
#include "kernel/CtbPreferences.h"
#include "kernel/CtbPreferencesKernel.h"
#include "kernel/CtbPreferenceNotifiers.h"
#include "platform/PlatMessagePrompter.h"
#include "platform/Window.h"
#include "platform/WindowSystem.h"
#include "ui/CtbToolEvent.h"
#include "ui/CtkDispatchMessage.h"
#include "ui/CtxImageBrowser.h"
#include "ui/CtxMessagePrompter.h"
#include "ui/CtxWidgetServer.h"
#include "widgets/CtwButton.h"

namespace {

// The database's notices of a shot loaded and of the database emptied.
constexpr int kShotLoadedNotice = 4;
constexpr int kDatabaseEmptiedNotice = 1;

// The keys of the hidden sequence matched so far, shared by the load pages.
int g_sequenceCount = 0;

CbrevPageLoad::PreferencesRunner& Runner() {
  static CbrevPageLoad::PreferencesRunner runner;
  return runner;
}

// The data server the pages' commands go to: the application's, else the document's kernel.
CtbDataServer* CommandServer() {
  if (CtxWidgetServer* app = CtxWidgetServer::GetApp())
    if (CtbDataServer* server = app->GetDataServer()) return server;
  return g_pDocument ? &g_pDocument->GetKernel() : nullptr;
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

CbrevPageLoad::CbrevPageLoad(int width, int height) : CbrevPage(width, height) {
  Subscribe(kCtbSelectionDomain);
  // Photos come and go without a click on the page too (a drop on the strip, the grid check):
  // the buttons follow.
  Subscribe(kCtbDatabaseDomain, kShotLoadedNotice);
  Subscribe(kCtbDatabaseDomain, kDatabaseEmptiedNotice);
  Subscribe(kCtbShotDomain, kCtbShotAdded);
  Subscribe(kCtbShotDomain, kCtbShotReleased);
}

CbrevPageLoad::~CbrevPageLoad() = default;

int CbrevPageLoad::GetSequenceCount() { return g_sequenceCount; }

void CbrevPageLoad::SetPreferencesRunner(PreferencesRunner runner) { Runner() = std::move(runner); }

void CbrevPageLoad::MakeButton(int id, int textId, const CtbRect& rect) {
  auto* button = new CtwButton();
  if (!button->Create(this, CtbMessageServer::GetInstance().GetMessage(textId), rect, id)) delete button;
}

void CbrevPageLoad::EnableChild(int id, bool enabled) {
  CtwWidget* child = GetChild(id);
  if (child == nullptr) return;
  // A disabled window takes no keys: a button that has the keyboard (Remove, just clicked, with
  // nothing selected any more) hands it to the page first, so that Escape still reaches the wizard.
  plat::Window* window = child->GetWindow();
  if (!enabled && window != nullptr && plat::WindowSystem::Current().GetFocus() == window) SetFocusIfEnabled();
  child->Enable(enabled);
}

int CbrevPageLoad::Warn(int messageId, int buttons) {
  return CtxMessagePrompter().Prompt(CtbMessageServer::GetInstance().GetMessage(messageId),
                                     plat::kPromptIconExclamation, buttons, 1, -1);
}

void CbrevPageLoad::SetThumbnailSize(int size) {
  CtbPreferences& preferences = CtbPreferencesKernel::GetInstance().GetActivePreferences();
  if (preferences.Get2DTextureSize() == size) return;
  preferences.Set2DTextureSize(size);
  if (m_strip) {
    Ctb2DTexturePrefsChangeNotifier changed;
    m_strip->Notify(&changed);
    m_strip->Layout();
  }
}

void CbrevPageLoad::OnActivate() {
  CbrevApp* app = CbrevApp::GetApp();
  if (!app || app->GetFileList().empty()) return;
  // Taken once: the list is emptied before the files load, so a page shown again adds nothing.
  std::list<CtbString> paths(app->GetFileList().begin(), app->GetFileList().end());
  app->ClearFileList();
  AddFiles(std::move(paths));
  UpdateButtons();
}

void CbrevPageLoad::Notify(CtbNotifier*) { UpdateButtons(); }

int CbrevPageLoad::OnPageNotify(int childId, int code, int a, int b, void* c) {
  if (code == kCtwNotifyClicked && g_pDocument) {
    switch (childId) {
      case kAddButton:
        BrowseImages();
        break;
      case kRemoveButton:
        if (CtbDataServer* server = CommandServer(); server && server->IsCommandEnabled(kDeleteShotsCommand, -1))
          server->ExecuteCommand(kDeleteShotsCommand, -1);
        break;
      case kRotateButton:
        RotateShots();
        break;
      case kNewButton:
        g_pDocument->GetKernel().NewProject();
        GoToStartPage();
        break;
      case kProcessButton:
        if (!Process()) return 0;
        break;
      default:
        break;
    }
  }
  UpdateButtons();
  return CbrevPage::OnPageNotify(childId, code, a, b, c);
}

void CbrevPageLoad::RotateWizardShots(const CbrevLoadGrid* grid) {
  if (g_pDocument) ::RotateWizardShots(*g_pDocument, grid);
}

bool CbrevPageLoad::Process() {
  if (!PrepareStitch()) return false;
  GoToPage(kProgressPage);
  if (RunStitch() && AcceptStitch()) {
    GoToPage(kPublishPage);
    return true;
  }
  {
    // The shots stay, in a fresh stitch without markers.
    CbrevWaitCursor wait;
    CbrevStitchRun(*g_pDocument).StartAgain();
  }
  GoToLoadPage();
  return true;
}

bool CbrevPageLoad::RunStitch() {
  if (!g_pDocument) return false;
  CbrevWaitCursor wait;
  CbrevStitchRun run(*g_pDocument);
  run.Prepare();
  const int result = run.Stitch(m_pairs);
  // A row whose photographs do not join is told as a stitch that failed, before the load page
  // comes back.
  if (result == CbrevStitchRun::kFailed || result == CbrevStitchRun::kNotAssembled) {
    Warn(CbrevStitchRun::kFailedMessage, plat::kPromptButtonsOk);
    return false;
  }
  if (result != CbrevStitchRun::kDone) return false;
  run.Equalize();
  if (!run.RenderPreview()) return false;
  // A mosaic or a document is made of the photographs placed; the user hears which were left out
  // before the Publish page shows the panorama without them.
  if (!run.GetLeftOutShots().empty()) {
    CtbString text = CtbMessageServer::GetInstance().GetMessage(CbrevStitchRun::kLeftOutMessage);
    for (int id : run.GetLeftOutShots())
      if (const CtbShot* shot = g_pDocument->GetKernel().GetDatabase()->GetShot(id))
        text += CtbString("\n") + CtbPath::GetFileName(shot->GetImageFile());
    CtxMessagePrompter().Prompt(text, plat::kPromptIconExclamation, plat::kPromptButtonsOk, 1, -1);
  }
  return true;
}

std::vector<std::string> CbrevPageLoad::MountRoots() {
  std::vector<std::string> roots;
  const char* user = std::getenv("USER");
  for (const char* base : {"/media", "/run/media"}) {
    if (user && *user) roots.push_back(std::string(base) + "/" + user);
    roots.push_back(base);
  }
  return roots;
}

CtbString CbrevPageLoad::FindCameraCard(const std::vector<std::string>& mountRoots) {
  namespace fs = std::filesystem;
  for (const std::string& root : mountRoots) {
    std::error_code error;
    std::vector<std::string> media;
    for (fs::directory_iterator it(root, error); !error && it != fs::directory_iterator(); it.increment(error))
      media.push_back(it->path().string());
    // The same medium is found on every run, whatever order the folder lists them in.
    std::sort(media.begin(), media.end());
    for (const std::string& medium : media) {
      const std::string dcim = medium + "/DCIM/";
      if (IsFolder(dcim)) return CtbString(dcim);
    }
  }
  return CtbString();
}

CtbString CbrevPageLoad::StartFolder() {
  CtbString folder = RegReadString(kPreviousImagePathValue, CtbString());
  if (!folder.IsEmpty()) return folder;
  folder = FindCameraCard(MountRoots());
  if (!folder.IsEmpty()) return folder;
  const char* home = std::getenv("HOME");
  return CtbString(home && *home ? (std::string(home) + "/").c_str() : "/");
}

void CbrevPageLoad::BrowseImages() {
  if (!g_pDocument) return;
  CtxImageBrowser browser(true);
  browser.SetSimpleMode(g_pDocument->projectType != CbrevDoc::kDocument);
  browser.SetTitle(CtbMessageServer::GetInstance().GetMessage(kBrowserTitle));
  browser.SetInitialFolder(StartFolder());
  const bool confirmed = browser.DoModalOpen();
  // The wizard's window is the active one again, whatever the answer.
  plat::WindowSystem& system = plat::WindowSystem::Current();
  if (plat::Window* window = GetWindow()) system.SetActiveWindow(window->GetTopLevel());
  if (!confirmed) return;
  std::vector<CtbString> names;
  browser.GetFileNames(names);
  AddFiles(std::list<CtbString>(names.begin(), names.end()));
}

void CbrevPageLoad::AddFiles(std::list<CtbString> paths) {
  if (paths.empty() || !g_pDocument) return;
  {
    CbrevWaitCursor wait;
    AddWizardFiles(*g_pDocument, paths);
  }
  if (!m_strip) return;
  // The first of them in code order is the one shown.
  const CtbString first = *std::min_element(paths.begin(), paths.end());
  for (CtbMapIterator<CtbShot*> it = g_pDocument->GetKernel().GetDatabase()->GetShotIterator(); !it.IsDone();
       it.Next()) {
    if (it.Current()->GetImageFile() == first) {
      m_strip->EnsureVisible(it.GetKey());
      break;
    }
  }
}

bool CbrevPageLoad::HearKeyUp(const plat::WindowMessage& message) {
  if (message.message != plat::kWmKeyUp && message.message != plat::kWmSysKeyUp) return false;
  plat::Window* page = GetWindow();
  if (!page || !page->IsVisible() || !message.window || message.window == page) return false;
  plat::WindowSystem& system = plat::WindowSystem::Current();
  if (!system.IsWindow(message.window) || message.window->GetTopLevel() != page->GetTopLevel()) return false;
  CtbToolEvent event(this, CtkDispatchMessage::GetKeyboardMask(), static_cast<int>(message.wParam), CtbPoint(0, 0));
  OnKeyUp(event);
  return true;
}

void CbrevPageLoad::OnKeyUp(CtbToolEvent& event) {
  const std::string sequence(kPreferencesSequence);
  const bool shift = (event.GetModifiers() & CtbToolEvent::kShift) != 0;
  if (!shift || !event.MatchesChar(sequence[size_t(g_sequenceCount)], false)) {
    g_sequenceCount = 0;
    return;
  }
  if (++g_sequenceCount < int(sequence.size())) return;
  if (Runner()) {
    Runner()();
  } else {
    CbrevPrefsDlg dialog;
    dialog.DoModal();
  }
  g_sequenceCount = 0;
}
