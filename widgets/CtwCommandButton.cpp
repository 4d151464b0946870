/*
 * Builds the descriptions of a button's choices: the constructors hand the command and message ids
 * to the base and pass every picture through one copying helper, so each description owns its own
 * picture objects.
 */
#include "widgets/CtwCommandButton.h"

namespace {
// A null picture stays null, so its getter later returns null; the caller keeps ownership of the
// object it passed in.
std::unique_ptr<CtbBitmapInfo> CopyOf(const CtbBitmapInfo* info) {
  return info ? std::make_unique<CtbBitmapInfo>(*info) : nullptr;
}
}  // namespace

CtwCommandBaseButton::~CtwCommandBaseButton() = default;

CtwCommandButton::CtwCommandButton(int commandId, const CtbBitmapInfo* picture, const char* label, int messageId)
    : CtwCommandBaseButton(commandId, messageId), m_picture(CopyOf(picture)), m_label(label) {}

CtwCommandButton::~CtwCommandButton() = default;

CtwCommandBitmapButton::CtwCommandBitmapButton(int commandId, const CtbBitmapInfo* normal,
                                               const CtbBitmapInfo* disabled, const CtbBitmapInfo* highlighted,
                                               const CtbBitmapInfo* checked, int messageId)
    : CtwCommandBaseButton(commandId, messageId),
      m_normal(CopyOf(normal)),
      m_disabled(CopyOf(disabled)),
      m_highlighted(CopyOf(highlighted)),
      m_checked(CopyOf(checked)) {}

CtwCommandBitmapButton::~CtwCommandBitmapButton() = default;
