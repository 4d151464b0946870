#pragma once
// A pane that shows part of the project and receives tool events; it adds nothing to the pane.
#include "ui/CtbPane.h"

class CtbView : public CtbPane {
 public:
  CtbView() = default;
  ~CtbView() override = default;
};
