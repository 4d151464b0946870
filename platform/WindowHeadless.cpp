#include "platform/WindowHeadless.h"

#include "platform/WindowTree.h"

namespace plat {

void HeadlessBackend::OnCreated(Window& topLevel) {
  if (topLevel.GetNativeHandle() == 0) topLevel.SetNativeHandle(m_nextHandle++);
}

void HeadlessBackend::Pump(int waitMs) {
  if (waitMs <= 0 || !m_waitScript) return;
  // The script may set a new script: keep this one alive while it runs.
  std::function<bool()> script = m_waitScript;
  if (!script()) m_waitScript = nullptr;
}

}  // namespace plat
