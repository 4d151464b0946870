#include "platform/WindowHeadless.h"

namespace plat {

void HeadlessBackend::Pump(int waitMs) {
  if (waitMs <= 0 || !m_waitScript) return;
  // The script may set a new script: keep this one alive while it runs.
  std::function<bool()> script = m_waitScript;
  if (!script()) m_waitScript = nullptr;
}

}  // namespace plat
