#include "ui/CtbLabeledWidget.h"

#include "core/CtbMessageServer.h"
#include "core/CtbString.h"

int CtbLabeledWidget::GetLabelId() { return m_labelId < 0 ? GetDefaultLabelId() : m_labelId; }

void CtbLabeledWidget::UpdateLabel() {
  CtbString text;
  if (CtbMessageServer::GetInstance().FindMessage(GetLabelId(), text)) SetLabelText(text);
}

void CtbLabeledWidget::SetLabelId(int id, bool update) {
  m_labelId = id;
  if (update) UpdateLabel();
}
