#pragma once
// The wizard application. It never runs on its own: a host program starts it with its window's
// handle and the photos to load,
//   velquin -hwnd <window> PHOTO...
// and InitInstance then does the whole run: it prepares the framework, the message texts, the
// preferences and the document, runs the wizard dialog modally above the host window, and deletes
// the dialog and the document (which writes the wizard's settings back) when the dialog ends. The
// dialog's modal loop is the program's only message loop.
//
// The application also chooses the widgets' look (the theme look): the look handler is one of its
// bases, since the framework's application class sits below the widget library.
#include <memory>
#include <string>
#include <vector>

#include "core/CtbString.h"
#include "ui/CtxApplication.h"
#include "widgets/look/ClfLookAndFeelHandler.h"

class CbrevDoc;
class CbrevDlg;
class CtkFrameWnd;
namespace plat {
struct Icon;
}

// The one document and the one dialog, set by start-up for the pages; not reset after deletion.
extern CbrevDoc* g_pDocument;
extern CbrevDlg* g_pDialog;

class CbrevApp : public CtxApplication, public ClfLookAndFeelHandler {
 public:
  // Names of this build.
  static constexpr const char* kProductName = "Velquin OXM";
  static constexpr const char* kProfileKey = "TAMBLOR";
  static constexpr const char* kMessageFile = "QZ_Velquin.strings";
  static constexpr const char* kIconFile = "custom.ico";
  enum : int { kTitleMessage = 20000000, kInternalErrorMessage = 14000007, kIconResource = 128 };
  // The preference of the preview mode (0 flat, 1 on a cylinder).
  enum : int { kPreviewModeId = 2000037 };

  CbrevApp();
  ~CbrevApp() override;

  // The program's arguments, its name first; read by InitInstance.
  void SetArguments(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }
  // The folder of the message file and of "custom.ico": the program's folder unless a test says.
  void SetProgramFolder(const CtbString& folder) { m_programFolder = folder; }
  CtbString GetProgramFolder() const;

  // Runs the whole program; always false, so that the framework ends the process afterwards.
  bool InitInstance();
  // 0 when the wizard ran and ended; 1 when start-up stopped before or failed.
  int GetExitCode() const { return m_exitCode; }

  // The hidden frame made at start-up; null before it and without the application.
  plat::Window* GetMainWindow() override;
  // Every key release in the wizard's window reaches the dialog's hidden key sequence first, also
  // one aimed at a control that takes its keys itself (a focused button), which goes to dispatch
  // without the dialog's own translation.
  bool PreTranslateMessage(const plat::WindowMessage& message) override;

  // The command line's image paths, in order, until the load page takes them.
  std::vector<CtbString>& GetFileList() { return m_files; }
  int GetFileCount() const { return static_cast<int>(m_files.size()); }
  void ClearFileList() { m_files.clear(); }
  const plat::Icon* GetBigIcon() const { return m_bigIcon.get(); }
  const plat::Icon* GetSmallIcon() const { return m_smallIcon.get(); }

  // The running wizard application, or null.
  static CbrevApp* GetApp();

 private:
  void LoadMessageTexts();
  void LoadIcons();
  bool RunWizard(plat::Window* host);

  std::vector<std::string> m_arguments;
  CtbString m_programFolder;
  std::vector<CtbString> m_files;
  std::unique_ptr<plat::Icon> m_bigIcon;
  std::unique_ptr<plat::Icon> m_smallIcon;
  std::unique_ptr<CtkFrameWnd> m_frame;
  int m_exitCode = 1;
};
