#pragma once
// An OpenGL rendering context of the window layer, shared by the ports that draw through it and
// counted by them (CtxglContext implements it).
#include "core/CtbSharedObject.h"
#include "scene/CoglPort.h"

class CtbglContext : public CtbSharedObject, public CoglContext {
 public:
  ~CtbglContext() override = default;

 protected:
  CtbglContext() = default;
};
