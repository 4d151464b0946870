/*
 * Ties a component to its main kernel, preferences kernel and data server, and passes its requests
 * on to them. Bind has to come first: the database and action operations go straight through the
 * main kernel pointer, while GetPreferences answers null when no preferences kernel is bound.
 */
#include "kernel/CtbSubKernel.h"

#include "kernel/CtbActionManager.h"
#include "kernel/CtbDataServer.h"
#include "kernel/CtbKernel.h"
#include "kernel/CtbPreferencesKernel.h"

void CtbSubKernel::Bind(CtbKernel* mainKernel, CtbDataServer* server,
                        CtbPreferencesKernel* preferences) {
  m_preferences = preferences;
  m_mainKernel = mainKernel;
  SetServer(server);
  // Comes last because it is virtual: an override can already rely on the stored kernels and the
  // attached server.
  RegisterIds();
}

CtbDatabase* CtbSubKernel::GetDatabase() const { return m_mainKernel->GetDatabase(); }

CtbPreferences* CtbSubKernel::GetPreferences() const {
  return m_preferences != nullptr ? &m_preferences->GetLivePreferences() : nullptr;
}

void CtbSubKernel::RegisterIdRanges(CtbDataId groupStart, CtbDataId groupEnd,
                                    CtbDataId valueStart, CtbDataId valueEnd,
                                    CtbDataId commandStart, CtbDataId commandEnd) {
  // Neighbouring bounds give an empty range: the progress block's 3000000 and 3000001 register no
  // group, while 3000002 and 3000012 register values 3000003 to 3000011.
  for (CtbDataId id = groupStart + 1; id < groupEnd; ++id) RegisterGroupId(id);
  for (CtbDataId id = valueStart + 1; id < valueEnd; ++id) RegisterValueId(id);
  for (CtbDataId id = commandStart + 1; id < commandEnd; ++id) RegisterCommandId(id);
}

void CtbSubKernel::BeginActionGroup(const CtbString& name) {
  m_mainKernel->GetActionManager().BeginGroup(name);
}

void CtbSubKernel::EndActionGroup() { m_mainKernel->GetActionManager().EndGroup(); }

void CtbSubKernel::CancelActionGroup() { m_mainKernel->GetActionManager().CancelGroup(); }

int CtbSubKernel::BeginMacro() { return m_mainKernel->GetActionManager().BeginMacro(); }

void CtbSubKernel::EndMacro() { m_mainKernel->GetActionManager().EndMacro(); }

void CtbSubKernel::CancelMacro() { m_mainKernel->GetActionManager().CancelMacro(); }

int CtbSubKernel::SubmitAction(CtbAction* action, bool immediate) {
  return m_mainKernel->GetActionManager().Submit(action, immediate);
}

CtbAction* CtbSubKernel::GetPendingAction() const {
  return m_mainKernel->GetActionManager().GetPending();
}

// The argument is ignored: whatever action the manager holds as pending is committed, and
// CancelPendingAction works the same way.
int CtbSubKernel::CommitPendingAction(CtbAction*) {
  return m_mainKernel->GetActionManager().CommitPending();
}

void CtbSubKernel::CancelPendingAction(CtbAction*) {
  m_mainKernel->GetActionManager().CancelPending();
}
