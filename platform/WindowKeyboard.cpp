#include "platform/WindowKeyboard.h"

#include <atomic>

namespace plat {

namespace {
std::atomic<bool> g_down[256];
}

bool IsKeyDown(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return false;
  return g_down[virtualKey].load(std::memory_order_relaxed);
}

void SetKeyDown(int virtualKey, bool down) {
  if (virtualKey < 0 || virtualKey > 255) return;
  g_down[virtualKey].store(down, std::memory_order_relaxed);
}

void ResetKeyboard() {
  for (auto& key : g_down) key.store(false, std::memory_order_relaxed);
}

}  // namespace plat
