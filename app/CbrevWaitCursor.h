#pragma once
// The wait cursor over the wizard's windows for as long as the object lives.
#include "platform/WindowSystem.h"

class CbrevWaitCursor {
 public:
  CbrevWaitCursor() { plat::WindowSystem::Current().BeginWaitCursor(); }
  ~CbrevWaitCursor() { plat::WindowSystem::Current().EndWaitCursor(); }
  CbrevWaitCursor(const CbrevWaitCursor&) = delete;
  CbrevWaitCursor& operator=(const CbrevWaitCursor&) = delete;
};
