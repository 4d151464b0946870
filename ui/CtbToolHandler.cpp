#include "ui/CtbToolHandler.h"

#include "ui/CtbToolController.h"

CtbToolController* CtbToolHandler::GetToolController() {
  return dynamic_cast<CtbToolController*>(GetTool());
}
