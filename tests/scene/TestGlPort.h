#pragma once
// A port over the test's current off-screen context: one list space, and a count of the calls that
// make the context current.
#include "scene/CoglPort.h"

class TestListSpace : public CoglListSpace {};

class TestGlContext : public CoglContext {
 public:
  bool IsValid() const override { return true; }
  bool IsCurrent() const override { return true; }
  const CoglListSpace* GetListSpace() const override { return &space_; }
  CoglListSpace* GetListSpace() override { return &space_; }

 private:
  TestListSpace space_;
};

class TestGlPort : public CoglPort {
 public:
  explicit TestGlPort(CoglContext* context) : context_(context) {}
  bool MakeCurrent() override {
    ++makeCurrentCalls;
    return true;
  }
  bool IsCurrent() const override { return true; }
  bool IsContextCurrent() const override { return true; }
  const CoglContext* GetContext() const override { return context_; }
  CoglContext* GetContext() override { return context_; }

  int makeCurrentCalls = 0;

 private:
  CoglContext* context_;
};
