#pragma once
// The application object bound to the window layer. CtkApplication holds what the class library
// gave every application: its profile (framework settings in the user's settings folder), the wait
// cursor and the message loop; CtxApplication joins it to the portable application object.
//
// The program creates one object of its own class derived from CtxApplication; it becomes the
// running application (GetApp) for its lifetime.
#include <memory>

#include "platform/Window.h"
#include "ui/CtbApplication.h"
#include "ui/CtkProfile.h"
#include "ui/CtxCommandWidget.h"

class CtxDocument;
namespace plat {
class WindowPrompter;
}

// The application's icon chooser: a hook with two arguments that nothing here gives a meaning.
class CtxIconChooser {
 public:
  virtual ~CtxIconChooser() = default;
  virtual void ChooseIcon(int, int) {}
};

class CtkApplication : public CtxIconChooser {
 public:
  CtkApplication() = default;
  ~CtkApplication() override = default;
  CtkApplication(const CtkApplication&) = delete;
  CtkApplication& operator=(const CtkApplication&) = delete;

  // The profile is the file of this name in the settings folder; it is read at once.
  void SetProfileName(const CtbString& name);
  // The profile in use; a profile named after nothing until SetProfileName.
  CtkProfile& GetProfile();
  CtbString GetProfileString(const CtbString& section, const CtbString& entry, const CtbString& fallback);
  bool WriteProfileString(const CtbString& section, const CtbString& entry, const CtbString& value);
  int GetProfileInt(const CtbString& section, const CtbString& entry, int fallback);
  bool WriteProfileInt(const CtbString& section, const CtbString& entry, int value);

  // The running application, when it is one.
  static CtkApplication* GetApp();

  // Every message a loop takes, before translation and dispatch; true when consumed. Key messages
  // aimed at widgets that handle their own keys (CtkOwnKeysWidget) are left alone at once, but for
  // keys going down or up that the widget does not take (CtkOwnKeysWidget::TakesKey); others are
  // offered to the windows they are aimed at (CtkWalkPreTranslateTree).
  virtual bool PreTranslateMessage(const plat::WindowMessage& message);
  // The filter of loops that stand in for the system's (code 0 a dialog's key handling, 2 a tracked
  // menu): outside menus, navigation keys and characters aimed at a view inside a control bar are
  // sent straight to the view (which dialog key handling would otherwise take); true then.
  virtual bool ProcessMessageFilter(int code, const plat::WindowMessage& message);

  // The show command the main window starts with (1 normal).
  int GetCmdShow() const { return m_cmdShow; }
  void SetCmdShow(int show) { m_cmdShow = show; }
  // Idle processing with the idle count; true when more idle work is wanted. Nothing here.
  virtual bool OnIdle(int) { return false; }
  // The application's own commands, last in a frame's routing; none here.
  virtual bool OnCmdMsg(int, int, void*, void*) { return false; }

  // Nested: the wait cursor shows while the depth is above 0. The window system keeps the one
  // count, which commands with a wait cursor raise as well.
  void BeginWaitCursor() { plat::WindowSystem::Current().BeginWaitCursor(); }
  void EndWaitCursor() { plat::WindowSystem::Current().EndWaitCursor(); }
  int GetWaitCursorDepth() const { return plat::WindowSystem::Current().GetWaitCursorCount(); }

 protected:
  // Dispatches the thread's messages until the quit message (or, on a back end that cannot wait,
  // until nothing is left); answers the quit code.
  virtual int RunMessageLoop();

 private:
  std::unique_ptr<CtkProfile> m_profile;
  int m_cmdShow = 1;
};

class CtxApplication : public CtkApplication, public CtbApplication {
 public:
  // Becomes the running application.
  CtxApplication();
  ~CtxApplication() override;

  static CtxApplication* GetApp();
  // On a real display, message boxes become windows titled with the product name (unless another
  // prompter is installed already). 0 when the start-up hook refuses, else 1.
  int InitInstance();
  // The caption of the message boxes: this name when one is set, else the product name.
  void SetApplicationName(const CtbString& name) { m_applicationName = name; }
  const CtbString& GetApplicationName() const { return m_applicationName; }
  // Runs the message loop with the out-of-memory handler in place; an exception that escapes it
  // is reported as a fatal error (with the current document) and answers -1.
  int Run();
  int ExitInstance() { return 0; }
  // The current document: the active document of the main window when that is a frame with one,
  // else the document the program named; null without either.
  virtual CtxDocument* GetCurrentDocument();
  void SetCurrentDocument(CtxDocument* document) { m_document = document; }

  plat::Window* GetMainWindow() override { return m_mainWindow; }
  void SetMainWindow(plat::Window* window) { m_mainWindow = window; }
  // No version resource exists here: the program tells its version (zeros until then).
  Version GetVersion() override { return m_version; }
  void SetVersion(const Version& version) { m_version = version; }
  bool RequestAttention(const CtbString&, int) override { return true; }
  // The profile value "Preferences File" of the application's own section (the empty name); a
  // first start stores program folder + product name + ".ini" there.
  void ReadProfile() override;
  void WritePreferencesPath() override;

 private:
  CtxDocument* m_document = nullptr;
  plat::Window* m_mainWindow = nullptr;
  std::unique_ptr<plat::WindowPrompter> m_prompter;
  Version m_version{0, 0, 0, 0};
  CtbString m_applicationName;
};

// The document base: commands reach its command widget first.
class CtxDocument : public CtbDocument, public CtxCommandWidget {
 public:
  // Offered to the command widget; answers whether it took the command.
  bool OnCmdMsg(int commandId, int code, void* extra, void* handlerInfo) {
    return CtxCommandWidget::OnCmdMsg(commandId, code, extra, handlerInfo);
  }
};

// Opens documents and programs. Arguments are handed to the program as they are, never through a
// shell.
class CtxLauncher {
 public:
  // Opens the target with the program the desktop associates with it; true when that started.
  static bool Open(const CtbString& target);
  static bool OpenDocument(const CtbString& target, int) { return Open(target); }
  // With a program: the program with the text as its argument; without one, Open(text).
  static void OpenWith(const CtbString& text, const CtbString& program);
  // The desktop's opener ("xdg-open"); tests point it elsewhere.
  static void SetOpener(const std::string& program);
};
