#pragma once
// The application object under every program of the framework: its product name, version and
// preferences file, and the report of a fatal error. CtxApplication binds it to the window layer
// and the profile; the program's own application class derives from that.
//
// Start-up (Initialize): the product name and rescue path are set, the preferences path is read
// from the profile (a first start builds program folder + product name + ".ini" and stores it),
// and the process's preferences kernel loads that file.
#include <array>
#include <cstdint>

#include "core/CtbString.h"
#include "ui/CtxWidgetServer.h"

class CtbDocument;
class CtxWnd;

namespace plat {
class Window;
}

class CtbApplication : public CtxWidgetServer {
 public:
  using Version = std::array<uint16_t, 4>;

  CtbApplication() = default;
  ~CtbApplication() override;

  // The application's main window; null when it has none.
  virtual plat::Window* GetMainWindow() = 0;
  // Assigns the path, then writes it to the profile.
  virtual void SetPreferencesPath(const CtbString& path);
  virtual Version GetVersion() = 0;
  // "major.minor" of the version.
  virtual CtbString GetVersionString();
  // The text of the full version format, "%d.%d.%d (Build %d)".
  virtual CtbString GetVersionFormat();
  virtual bool RequestAttention(const CtbString& text, int value) = 0;
  // Reads the preferences path from the profile (building the default on a first start).
  virtual void ReadProfile() = 0;
  virtual void WritePreferencesPath() = 0;

  // The running application as this class, or null.
  static CtbApplication* GetApp();
  void SetProductName(const CtbString& name) { m_productName = name; }
  const CtbString& GetProductName() const { return m_productName; }
  const CtbString& GetPreferencesPath() const { return m_preferencesPath; }
  const CtbString& GetRescuePath() const { return m_rescuePath; }
  // Always true; the third argument is ignored.
  bool Initialize(const CtbString& productName, const CtbString& rescuePath, int unused);
  bool OnStart() { return true; }
  // Tells the user that the program must stop (out of memory or an internal error) and, with a
  // rescue path and a document, saves the document there.
  void ReportFatalError(CtbDocument* document);

 protected:
  // For ReadProfile: sets the path without writing it back.
  void AssignPreferencesPath(const CtbString& path) { m_preferencesPath = path; }

 private:
  CtbString m_preferencesPath;
  CtbString m_productName;
  CtbString m_rescuePath;
};

// The window-independent side of a document.
class CtbDocument {
 public:
  virtual ~CtbDocument() = default;
  // Saves the project to a rescue file after a fatal error; the base saves nothing.
  virtual void SaveRescueCopy(const CtbString& path);
  // The running application's widget server.
  virtual CtxWidgetServer* GetWidgetServer();
};

// Set by the out-of-memory handler; false at start.
bool CtbIsOutOfMemory();
void CtbSetOutOfMemory(bool outOfMemory);
// The new-handler of the application's run: records the shortage and throws std::bad_alloc.
[[noreturn]] void CtbOutOfMemoryHandler();
