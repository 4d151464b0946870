/*
 * Folds a multi-choice button's expanded choices back on a click, and swaps its pictures to match
 * the shape it is given. Orient picks size and pictures for a direction, and OnSize calls it again
 * once the layout has set the real size.
 */
#include "widgets/CtwMCBCollapseButton.h"

#include "widgets/CtwMultiChoiceButton.h"

namespace {
// Pictures of 8-pixel cells: normal, disabled, highlighted; the checked state shows the normal one.
enum : int { kCellWidth = 8 };
struct Pictures {
  int resource;
  int mask;
};
constexpr Pictures kAcrossPictures{10035, 10045};
constexpr Pictures kBesidePictures{10034, 10046};
}  // namespace

CtwMCBCollapseButton::CtwMCBCollapseButton() = default;

CtwMCBCollapseButton::~CtwMCBCollapseButton() {
  if (m_link && m_link->GetCollapseButton() == this) m_link->ForgetCollapseButton();
}

// CtwLayout passes its own kColumn and kRow here, so their values must stay equal to kAcross and
// kBeside. The pictures are rebuilt only when the direction changes; m_direction starts at -1, so
// the first call loads them.
CtbSize CtwMCBCollapseButton::Orient(int direction) {
  const bool across = direction == kAcross;
  const int wanted = across ? kAcross : kBeside;
  if (wanted != m_direction) {
    m_direction = wanted;
    const Pictures p = across ? kAcrossPictures : kBesidePictures;
    const CtbBitmapInfo normal(p.resource, kCellWidth, 0, p.mask);
    const CtbBitmapInfo disabled(p.resource, kCellWidth, 1, p.mask);
    const CtbBitmapInfo highlighted(p.resource, kCellWidth, 2, p.mask);
    SetBitmaps(&normal, &disabled, &highlighted, &normal);
  }
  return across ? CtbSize(m_length, m_thickness) : CtbSize(m_thickness, m_length);
}

void CtwMCBCollapseButton::OnCreate() {
  CtwBitmapButton::OnCreate();
  SetFlat(true);
  SetSize(Orient(kAcross), false);
}

void CtwMCBCollapseButton::OnSize(int width, int height) {
  CtwBitmapButton::OnSize(width, height);
  if (width > 0 && height > 0) Orient(width >= height ? kAcross : kBeside);
}

void CtwMCBCollapseButton::Click() {
  CtwBitmapButton::Click();
  Show(false);
  // Once out of the layout, the button is skipped by any flow that Collapse sets off.
  SetInLayout(false);
  if (m_link) m_link->Collapse();
}
