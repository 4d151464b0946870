#include "platform/ModalLoop.h"

#include <algorithm>
#include <vector>

namespace plat {

namespace {

// The loops running on this thread, the innermost last.
thread_local std::vector<ModalLoop*> t_running;

}  // namespace

ModalLoop::ModalLoop(const void* key, std::function<void()> cancel) : m_key(key), m_cancel(std::move(cancel)) {
  t_running.push_back(this);
}

ModalLoop::~ModalLoop() {
  // Loops are left in the order they were entered: this one is the innermost.
  t_running.erase(std::find(t_running.rbegin(), t_running.rend(), this).base() - 1);
}

void ModalLoop::CancelLoopsOver(const void* key) {
  const auto found = std::find_if(t_running.begin(), t_running.end(), [&](const ModalLoop* l) { return l->m_key == key; });
  if (found == t_running.end()) return;
  const size_t self = static_cast<size_t>(found - t_running.begin());
  // A cancel only sets what its loop reads, so the list stays as it is while they are called.
  for (size_t above = t_running.size() - 1; above > self; --above) {
    ModalLoop& loop = *t_running[above];
    if (loop.m_cancelled) continue;
    loop.m_cancelled = true;
    if (loop.m_cancel) loop.m_cancel();
  }
}

int ModalLoop::Running() { return static_cast<int>(t_running.size()); }

}  // namespace plat
