/*
 * Lays out the one-row load page and supplies the steps its base class calls. Layout creates the
 * controls before setting their state; the base's notices and clicks then run UpdateButtons, and
 * its Process calls PrepareStitch, whose m_pairs RunStitch hands to the stitch.
 */
#include "app/pages/CbrevPageLoadMonoBand.h"

#include "app/CbrevApp.h"
#include "app/CbrevDoc.h"
#include "app/CbrevLoadGrid.h"
#include "app/views/CbrevImageStrip.h"
#include "database/CtbDatabase.h"

void CbrevPageLoadMonoBand::Layout() {
  CbrevPage::Layout();
  SetTitle(kTitle);
  SetText(kBanner, kHeading, kBody);
  const Geometry& g = GetGeometry();
  const int L = g.contentLeft, T = g.contentTop, CW = g.contentWidth, CH = g.contentHeight;
  const int W = g.width, H = g.height, B = g.bottomBand;
  const int buttonHeight = g.buttonHeight;
  auto* strip = new CbrevImageStrip(false, true);
  strip->ModifyStyle(0, 0x10);
  if (strip->Create(this, CtbRect(L, T, L + CW, T + CH - buttonHeight - 4), kStripId)) SetStrip(strip);
  else delete strip;
  MakeButton(kAddButton, kAddText, CtbRect(W - 74, H - B - buttonHeight, W - 4, H - B));
  MakeButton(kRemoveButton, kRemoveText, CtbRect(W - 148, H - B - buttonHeight, W - 78, H - B));
  AddButton(kProcessButton, kProcessText, 1, -1);
  AddButton(kNewButton, kNewText, 2, -1);
  UpdateButtons();
}

void CbrevPageLoadMonoBand::OnActivate() {
  // The size is one preference shared with the other load page, so it is set at each showing, and
  // before the base loads the command-line files.
  SetThumbnailSize(kThumbnailSize);
  CbrevPageLoad::OnActivate();
  // The base returns without touching the buttons when no command-line files are waiting.
  UpdateButtons();
}

void CbrevPageLoadMonoBand::UpdateButtons() {
  if (!g_pDocument) return;
  CtbDatabase* database = g_pDocument->GetKernel().GetDatabase();
  EnableChild(kProcessButton, database->GetShotIterator().Count() > 1);
  EnableChild(kRemoveButton, database->GetSelection(kElementKindShot).Count() > 0);
}

bool CbrevPageLoadMonoBand::PrepareStitch() {
  if (g_pDocument) CbrevLoadGrid::PrepareOneRow(*g_pDocument, m_pairs);
  return true;
}
