#pragma once
// A tool that manages the tools of the view hosting it: the view hands its events to the
// controller, which passes each gesture on to the one tool that handles it. Here it knows its
// host; the registry of tools and the choice among them build on this.
#include "ui/CtbTool.h"

class CtbPane;

class CtbToolController : public CtbTool {
 public:
  CtbToolController() = default;
  ~CtbToolController() override = default;

  // The pane (view) that hosts the controller, set by its owner.
  void SetOwnerPane(CtbPane* pane) { m_ownerPane = pane; }
  CtbPane* GetOwnerPane() const { return m_ownerPane; }

 private:
  CtbPane* m_ownerPane = nullptr;
};
