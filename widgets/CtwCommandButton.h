#pragma once
// Descriptions of the choices of a multi-choice button: the command a choice sends, the message
// whose status and tooltip lines its button shows, and its pictures. A plain choice has one picture
// and a label (the text is not copied: it must outlive the description); a picture choice has the
// four pictures of a picture button. Pictures are copied.
#include <memory>

#include "ui/CtbBitmapInfo.h"

class CtwCommandBaseButton {
 public:
  CtwCommandBaseButton(int commandId = -1, int messageId = -1) : m_commandId(commandId), m_messageId(messageId) {}
  virtual ~CtwCommandBaseButton();
  CtwCommandBaseButton(const CtwCommandBaseButton&) = delete;
  CtwCommandBaseButton& operator=(const CtwCommandBaseButton&) = delete;

  int GetCommandId() const { return m_commandId; }
  int GetMessageId() const { return m_messageId; }

 private:
  int m_commandId;
  int m_messageId;
};

class CtwCommandButton : public CtwCommandBaseButton {
 public:
  // A null picture or label: none.
  CtwCommandButton(int commandId, const CtbBitmapInfo* picture, const char* label, int messageId);
  ~CtwCommandButton() override;

  const CtbBitmapInfo* GetPicture() const { return m_picture.get(); }
  const char* GetLabel() const { return m_label; }

 private:
  std::unique_ptr<CtbBitmapInfo> m_picture;
  const char* m_label = nullptr;
};

class CtwCommandBitmapButton : public CtwCommandBaseButton {
 public:
  // Any picture may be null.
  CtwCommandBitmapButton(int commandId, const CtbBitmapInfo* normal, const CtbBitmapInfo* disabled,
                         const CtbBitmapInfo* highlighted, const CtbBitmapInfo* checked, int messageId);
  ~CtwCommandBitmapButton() override;

  const CtbBitmapInfo* GetNormal() const { return m_normal.get(); }
  const CtbBitmapInfo* GetDisabled() const { return m_disabled.get(); }
  const CtbBitmapInfo* GetHighlighted() const { return m_highlighted.get(); }
  const CtbBitmapInfo* GetChecked() const { return m_checked.get(); }

 private:
  std::unique_ptr<CtbBitmapInfo> m_normal;
  std::unique_ptr<CtbBitmapInfo> m_disabled;
  std::unique_ptr<CtbBitmapInfo> m_highlighted;
  std::unique_ptr<CtbBitmapInfo> m_checked;
};
