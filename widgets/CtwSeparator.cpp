/*
 * Keeps a separator line and its optional caption child in step. OnCreate builds the caption once
 * the base class has finished creating the separator, and only for one with a name. BuildCaption
 * then hands the child to PlaceCaption, which OnSize and both caption setters call again, so the
 * caption's rectangle follows the client area, the alignment and the length of the text. Draw
 * covers the line alone and leaves its look to the look-and-feel.
 */
#include "widgets/CtwSeparator.h"

#include <algorithm>

#include "ui/ClfLookAndFeel.h"
#include "widgets/CtwStatic.h"

namespace {
// The caption's height, and the width its text is given per character.
enum : int { kCaptionHeight = 15, kCharWidth = 7 };
}  // namespace

CtwSeparator::CtwSeparator() { SetAcceptsFocus(false); }

CtwSeparator::~CtwSeparator() = default;

void CtwSeparator::SetCaptionWidget(CtwWidget* caption) {
  m_caption = caption;
  PlaceCaption();
}

void CtwSeparator::SetCaptionAlignment(int alignment) {
  m_alignment = alignment;
  PlaceCaption();
}

CtwWidget* CtwSeparator::CreateCaption() { return new CtwStaticString(); }

void CtwSeparator::BuildCaption() {
  CtwWidget* caption = CreateCaption();
  if (!caption) return;
  if (auto* text = dynamic_cast<CtwStatic*>(caption)) text->SetAlignment(4);
  const int style = kCtwTabChild | kCtwVisible | (HasStyle(kCtwSmall) ? kCtwSmall : 0);
  // The empty rectangle is provisional, as PlaceCaption sets the real one. m_caption is assigned
  // only after Create succeeds, so a failed caption can be deleted here without leaving a pointer
  // to it.
  if (!caption->Create(style, this, m_name, CtbRect(0, 0, 0, 0), kCaptionId)) {
    delete caption;
    return;
  }
  m_caption = caption;
  PlaceCaption();
}

void CtwSeparator::PlaceCaption() {
  // The setters may run before the windows exist; the values they store are then used when
  // BuildCaption or OnSize comes here.
  if (!m_caption || !m_caption->GetWindow() || !GetWindow()) return;
  CtbRect r;
  GetClientRect(r);
  const int text = kCharWidth * m_caption->GetName().GetLength();
  CtbRect c(r.left, r.top, r.right, r.top + kCaptionHeight);
  switch (m_alignment) {
    case 0: c.right = r.left + text + 3; break;
    case 2: c.left = r.right - text - 3; break;
    case 4:
      // In a client area from 0 to 100 a name of 4 characters has a text width of 28, so the
      // caption runs from 33 to 67: the centred text with 3 pixels to spare on each side.
      c.left = (r.left + r.right - text) / 2 - 3;
      c.right = (r.left + r.right + text) / 2 + 3;
      break;
    default: break;
  }
  if (auto* label = dynamic_cast<CtwStatic*>(m_caption)) label->SetAlignment(m_alignment);
  m_caption->SetWindowRect(c, true);
}

void CtwSeparator::AdjustSize() {
  AdjustChildrenSize();
  if (!m_caption) return;
  const CtbSize own = GetClientSize(), caption = m_caption->GetClientSize();
  SetSize(std::max(own.cx, caption.cx), std::max(own.cy, caption.cy), true);
}

int CtwSeparator::ModifyStyle(int remove, int add) {
  if (m_caption) {
    if (remove & kCtwSmall) {
      m_caption->ModifyStyle(kCtwSmall, 0);
    } else if (add & kCtwSmall) {
      m_caption->ModifyStyle(0, kCtwSmall);
    }
  }
  return CtwWidget::ModifyStyle(remove, add);
}

int CtwSeparator::OnChildNotify(int childId, int code, int a, int b, void* c) {
  if (childId == kCaptionId) return childId;
  return CtwWidget::OnChildNotify(childId, code, a, b, c);
}

void CtwSeparator::Draw(Ctb2DDraw& draw) {
  CtbRect client;
  GetClientRect(client);
  ClfLookAndFeel::Get().DrawSeparator(draw, client, GetDrawState(), client.Width() >= client.Height());
}

void CtwSeparator::OnCreate() {
  CtwWidget::OnCreate();
  if (!m_name.IsEmpty()) BuildCaption();
}

void CtwSeparator::OnSize(int width, int height) {
  CtwWidget::OnSize(width, height);
  PlaceCaption();
}
