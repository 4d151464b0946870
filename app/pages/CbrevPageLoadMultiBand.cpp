/*
 * Lets the user arrange photographs in a grid of slots beside a strip and turns that arrangement
 * into a stitch. The slots hold the arrangement; GetGrid copies their shot ids into a
 * CbrevLoadGrid, which both RotateShots and PrepareStitch work from. PrepareStitch passes m_pairs
 * to the grid, and the base's RunStitch hands it on to the stitch. UpdateButtons reads the slots
 * directly, so Layout makes them before it sets the buttons.
 */
#include "app/pages/CbrevPageLoadMultiBand.h"

#include "app/CbrevApp.h"
#include "app/CbrevDoc.h"
#include "app/views/CbrevImageStrip.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "kernel/CtbPreferences.h"
#include "kernel/CtbPreferencesKernel.h"
#include "platform/PlatMessagePrompter.h"
#include "ui/ClfLookAndFeel.h"
#include "widgets/CtwSeparator.h"

CbrevPageLoadMultiBand::~CbrevPageLoadMultiBand() = default;

void CbrevPageLoadMultiBand::Layout() {
  CbrevPage::Layout();
  SetTitle(kTitle);
  m_stripWidth = kStripWidth;
  const Geometry& g = GetGeometry();
  const int L = g.contentLeft, T = g.contentTop, CW = g.contentWidth, CH = g.contentHeight;
  const int W = g.width, H = g.height, B = g.bottomBand;
  const int buttonHeight = g.buttonHeight;
  // Two-pixel gaps part the slots, and the division drops the remainder. With W = 600, L = 4, CW =
  // 592 and a strip of 120, w = 464 / 3 = 154: the columns start at 4, 160 and 316, the last ends
  // at 470, the separator takes 472 to 476, and the strip starts at 476.
  const int w = (CW - m_stripWidth - 8) / 3, h = (CH - buttonHeight - 8) / 3;
  // Column by column, each from the top.
  for (int c = 0; c < CbrevLoadGrid::kSide; ++c)
    for (int r = 0; r < CbrevLoadGrid::kSide; ++r) {
      auto* slot = new CbrevImageSlot(this, c, r);
      const int left = L + c * (w + 2), top = T + r * (h + 2);
      if (slot->Create(this, CtbRect(left, top, left + w, top + h), CbrevImageSlot::SlotId(c, r))) m_slots[c][r] = slot;
      else delete slot;
    }
  auto* strip = new CbrevImageStrip(true, false);
  strip->ModifyStyle(0, 0x10);
  // 3 * h + 4 is three slots and two gaps, so the strip and the grid end level.
  if (strip->Create(this, CtbRect(W - m_stripWidth - 4, T, W - 4, T + 3 * h + 4), kStripId)) SetStrip(strip);
  else delete strip;
  auto* separator = new CtwSeparator();
  if (!separator->Create(this, CtbRect(W - m_stripWidth - 8, T - 2, W - m_stripWidth - 4, T + 3 * h + 6), kSeparatorId))
    delete separator;
  MakeButton(kAddButton, kAddText, CtbRect(W - 74, H - B - buttonHeight, W - 4, H - B));
  MakeButton(kRemoveButton, kRemoveText, CtbRect(W - 148, H - B - buttonHeight, W - 78, H - B));
  MakeButton(kRotateButton, kRotateText, CtbRect(W - 222, H - B - buttonHeight, W - 152, H - B));
  AddButton(kProcessButton, kProcessText, 1, -1);
  AddButton(kNewButton, kNewText, 2, -1);
  UpdateButtons();
}

void CbrevPageLoadMultiBand::OnActivate() {
  if (CbrevImageStrip* strip = CbrevPageLoad::GetStrip()) {
    // One thumbnail fills the strip's width beside its vertical scroll bar.
    CtbRect visible;
    strip->GetVisibleRect(visible);
    SetThumbnailSize(visible.Width() - 2 * strip->GetMargin() - ClfLookAndFeel::GetMetric(1));
  }
  const bool document = g_pDocument && g_pDocument->projectType == CbrevDoc::kDocument;
  // Chosen at each showing, from the project type of that moment; without a document the panorama
  // texts stand.
  SetText(document ? kDocumentBanner : kPanoramaBanner, document ? kDocumentHeading : kPanoramaHeading, kBody);
  CbrevPageLoad::OnActivate();
  UpdateButtons();
}

CbrevLoadGrid CbrevPageLoadMultiBand::GetGrid() const {
  CbrevLoadGrid grid;
  for (int c = 0; c < CbrevLoadGrid::kSide; ++c)
    for (int r = 0; r < CbrevLoadGrid::kSide; ++r)
      if (m_slots[c][r] && m_slots[c][r]->GetShot()) grid.SetShot(c, r, m_slots[c][r]->GetShot()->id);
  return grid;
}

void CbrevPageLoadMultiBand::UpdateButtons() {
  if (!g_pDocument) return;
  CtbDatabase* database = g_pDocument->GetKernel().GetDatabase();
  bool unplaced = false;
  for (CtbMapIterator<CtbShot*> it = database->GetShotIterator(); !it.IsDone() && !unplaced; it.Next())
    unplaced = !it.Current()->IsPlaced();
  EnableChild(kRemoveButton, database->GetSelection(kElementKindShot).Count() > 0);
  // RotateShots leaves the shots in the grid alone, so the button needs at least one that is not
  // placed.
  EnableChild(kRotateButton, unplaced);
  // The slots are only counted here: while the project is being emptied a slot may still name a
  // shot that is gone, until its own notice clears it (and the buttons are updated again).
  int filled = 0;
  for (const auto& column : m_slots)
    for (const CbrevImageSlot* slot : column) filled += slot && slot->GetShot() ? 1 : 0;
  // Filled slots count, not loaded shots: five photographs with one in the grid leave Process
  // disabled.
  EnableChild(kProcessButton, filled > 1);
}

void CbrevPageLoadMultiBand::RotateShots() {
  const CbrevLoadGrid grid = GetGrid();
  RotateWizardShots(&grid);
}

bool CbrevPageLoadMultiBand::PrepareStitch() {
  if (!g_pDocument) return false;
  const CbrevLoadGrid::Check check = GetGrid().PrepareStitch(*g_pDocument, m_pairs, [] {
    return Warn(kSpareMessage, plat::kPromptButtonsOkCancel) == plat::kPromptAnswerOk;
  });
  if (check == CbrevLoadGrid::Check::kNotRectangle) Warn(kNotRectangleMessage, plat::kPromptButtonsOk);
  // A result other than kReady makes Process stop before it switches pages, so the user stays here
  // with the arrangement.
  return check == CbrevLoadGrid::Check::kReady;
}
