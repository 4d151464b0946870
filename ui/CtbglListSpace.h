#pragma once
// The display-list and texture name space that OpenGL contexts sharing their lists have in common,
// counted by the contexts that hold it: the last one to let go destroys it.
#include "core/CtbSharedObject.h"
#include "scene/CoglPort.h"

class CtbglListSpace : public CtbSharedObject, public CoglListSpace {
 public:
  CtbglListSpace() = default;
  ~CtbglListSpace() override = default;
};
