#pragma once
// A kernel component: a data-server part that publishes notifiers and reaches the project's shared
// state (the database and the action manager) through the main kernel it is bound to, and the
// live preferences through the one preferences kernel of the process. Each
// component owns one block of data ids, registered as three ranges: settings groups, values and
// commands. Its edits go to the main kernel's action manager through the forwarding operations.
//
// Id blocks of the components (RegisterIdRanges arguments, all bounds exclusive):
//   main kernel          1000000 1000001 1000002 1000008 1000009 1000014
//   preferences          2000000 2000007 2000008 2000111 2000112 2000118
//   progress             3000000 3000001 3000002 3000012 3000013 3000014
//   shot kernel          4000000 4000007 4000008 4000073 4000074 4000086
//   mosaic kernel        5000000 5000002 5000003 5000060 5000061 5000091
//   wizard settings      6000000 6000004 6000005 6000055 6000056 6000059
//   QuickTime settings   9000000 9000003 9000004 9000046 9000047 9000048
#include "core/CtbNotifier.h"
#include "core/CtbString.h"
#include "kernel/CtbActionHandler.h"
#include "kernel/CtbDataServerPart.h"

class CtbAction;
class CtbDataServer;
class CtbDatabase;
class CtbKernel;
class CtbPreferences;
class CtbPreferencesKernel;

// The change mask every component sends with its notices: every aspect of the widget.
constexpr int32_t kCtbRefreshAll = 31;

class CtbSubKernel : public CtbDataServerPart, public CtbPublisher, public virtual CtbActionHandler {
 public:
  CtbSubKernel() = default;
  ~CtbSubKernel() override = default;

  // Stores the main and preferences kernels, attaches to the server and registers the ids. Binding
  // again registers the same ids again.
  virtual void Bind(CtbKernel* mainKernel, CtbDataServer* server,
                    CtbPreferencesKernel* preferences);

  CtbKernel* GetMainKernel() const { return m_mainKernel; }
  CtbPreferencesKernel* GetPreferencesKernel() const { return m_preferences; }
  // The bound main kernel's project database.
  CtbDatabase* GetDatabase() const;
  // The live preferences of the bound preferences kernel; null until one is bound.
  CtbPreferences* GetPreferences() const;

  // Registers every id strictly between each pair of bounds: groups, then values, then commands,
  // each in increasing order.
  void RegisterIdRanges(CtbDataId groupStart, CtbDataId groupEnd, CtbDataId valueStart,
                        CtbDataId valueEnd, CtbDataId commandStart, CtbDataId commandEnd);

  // Forwarded to the bound main kernel's action manager.
  void BeginActionGroup(const CtbString& name);
  void EndActionGroup();
  void CancelActionGroup();
  int BeginMacro();
  void EndMacro();
  void CancelMacro();
  int SubmitAction(CtbAction* action, bool immediate = false);
  CtbAction* GetPendingAction() const;
  int CommitPendingAction(CtbAction* action = nullptr);
  void CancelPendingAction(CtbAction* action = nullptr);

 private:
  CtbKernel* m_mainKernel = nullptr;
  CtbPreferencesKernel* m_preferences = nullptr;
};
