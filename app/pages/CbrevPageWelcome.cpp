/*
 * Builds the first page from one table of buttons and answers their mouse notices by child id.
 * Layout creates the labels and, for each table row, a button centred on a quarter line of the
 * page. OnPageNotify writes the project type before it changes the page, or passes the id through
 * HintOf to ShowHint, which rewrites the hint label in place. That label is looked up by its id at
 * each use, so no pointer to it is kept.
 */
#include "app/pages/CbrevPageWelcome.h"

#include "app/CbrevApp.h"
#include "app/CbrevDoc.h"
#include "core/CtbMessageServer.h"
#include "core/CtbProcessor.h"
#include "platform/GdiResources.h"
#include "platform/PlatMessagePrompter.h"
#include "ui/CtbBitmapInfo.h"
#include "ui/CtbToolEvent.h"
#include "ui/CtxMessagePrompter.h"
#include "widgets/CtwBitmapButton.h"
#include "widgets/CtwExtendedStatic.h"

namespace {

// Each button's picture and mask, and its highlighted picture and mask.
struct ProjectButton {
  int id;
  int picture, mask, highlighted, highlightedMask;
  int column;  // its centre at column x W / 4
};
constexpr ProjectButton kButtons[] = {
    {CbrevPageWelcome::kPanoramaButton, 139, 167, 142, 168, 1},
    {CbrevPageWelcome::kMosaicButton, 141, 172, 144, 171, 2},
    {CbrevPageWelcome::kDocumentButton, 140, 170, 143, 169, 3},
};
constexpr int kButtonsCentreY = 265;

// A bitmap that cannot be loaded counts as 80 x 80, so its button still gets a rectangle of usable
// size.
CtbSize BitmapSize(int id) {
  std::unique_ptr<plat::GdiBitmap> bitmap = plat::LoadBitmapResource(id, false);
  return bitmap ? CtbSize(bitmap->Width(), bitmap->Height()) : CtbSize(80, 80);
}

}  // namespace

CtwExtendedStatic* CbrevPageWelcome::MakeStatic(int id, int textId, const CtbRect& rect, CtbFont* font) {
  auto* label = new CtwExtendedStatic();
  label->ModifyStyle(0x0A10, 0);
  label->Create(this, CtbMessageServer::GetInstance().GetMessage(textId), rect, id);
  label->SetAlignment(4);
  label->SetTextColor(CtbColor(0, 0, 0));
  label->SetFont(font);
  return label;
}

void CbrevPageWelcome::Layout() {
  CbrevPage::Layout();
  SetTitle(kTitle);
  SetText(kBanner, -1, -1);
  const Geometry& g = GetGeometry();
  const int L = g.contentLeft, T = g.contentTop, CW = g.contentWidth, W = g.width, H = g.height;
  MakeStatic(NextChildId(), kWelcomeText, CtbRect(L, T + 20, L + CW, T + 40), &m_largeBoldFont);
  MakeStatic(NextChildId(), kDescription, CtbRect(L, T + 40, L + CW, T + 100), &m_largeFont);
  for (const ProjectButton& b : kButtons) {
    const CtbSize size = BitmapSize(b.picture);
    // The product comes before the division, so less is lost to rounding: column 3 with W = 602
    // gives 451, where 3 * (W / 4) would give 450.
    const int cx = b.column * W / 4;
    auto* button = new CtwBitmapButton();
    // Right and bottom are left and top plus the full size, which keeps an odd picture whole: a
    // width of 81 about 150 spans 110 to 191.
    const CtbRect rect(cx - size.cx / 2, kButtonsCentreY - size.cy / 2, cx - size.cx / 2 + size.cx,
                       kButtonsCentreY - size.cy / 2 + size.cy);
    button->Create(this, CtbString(), rect, b.id);
    const CtbBitmapInfo normal(b.picture, 0, -1, b.mask);
    const CtbBitmapInfo highlighted(b.highlighted, 0, -1, b.highlightedMask);
    button->SetBitmaps(&normal, &normal, &highlighted, &normal);
    button->SetDrawFrame(false);
  }
  // The one label with a fixed id, because ShowHint has to find it again.
  MakeStatic(kHint, kDefaultHint, CtbRect(W / 4, 345, W / 4 + W / 2, H - g.bottomBand), &m_largeFont);
}

int CbrevPageWelcome::HintOf(int childId) {
  switch (childId) {
    case kPanoramaButton:
      return kPanoramaHint;
    case kMosaicButton:
      return kMosaicHint;
    case kDocumentButton:
      return kDocumentHint;
    default:
      return kDefaultHint;
  }
}

// Does nothing when the label is absent; while it has no window, the text is set without a redraw.
void CbrevPageWelcome::ShowHint(int messageId) {
  auto* hint = dynamic_cast<CtwExtendedStatic*>(GetChild(kHint));
  if (!hint) return;
  hint->SetName(CtbMessageServer::GetInstance().GetMessage(messageId));
  if (hint->GetWindow()) hint->Redraw(nullptr);
}

int CbrevPageWelcome::OnPageNotify(int childId, int code, int a, int b, void* c) {
  if (code == kCtwNotifyClicked && g_pDocument) {
    if (childId == kPanoramaButton) {
      // A full sphere is kept, while a mosaic or document type left from an earlier choice is
      // replaced.
      if (g_pDocument->projectType != CbrevDoc::kSphere) g_pDocument->projectType = CbrevDoc::kPanorama;
      GoToPage(kLoadOneRowPage);
    } else if (childId == kMosaicButton) {
      g_pDocument->projectType = CbrevDoc::kMosaic;
      GoToPage(kLoadRowsPage);
    } else if (childId == kDocumentButton) {
      g_pDocument->projectType = CbrevDoc::kDocument;
      GoToPage(kLoadRowsPage);
    }
  } else if (code == kCtwNotifyEnter && GetChild(kHint)) {
    ShowHint(HintOf(childId));
  } else if (code == kCtwNotifyLeave && GetChild(kHint)) {
    ShowHint(kDefaultHint);
  }
  return CbrevPage::OnPageNotify(childId, code, a, b, c);
}

// Toggles between level 0 and a request for 3. The message follows the level SetSimdLevel returns,
// not the one requested, so a returned 2 is reported as SSE.
void CbrevPageWelcome::OnKeyUp(CtbToolEvent& event) {
  if (!event.MatchesChar('i', false) || !(event.GetModifiers() & CtbToolEvent::kShift)) return;
  const int level = SetSimdLevel(GetSimdLevel() == 0 ? 3 : 0);
  const char* text = level == 3 ? "SSE2 Optimizations enabled"
                     : level == 2 ? "SSE Optimizations enabled"
                                  : "Optimizations disabled";
  CtxMessagePrompter().Prompt(CtbString(text), plat::kPromptIconExclamation, plat::kPromptButtonsOk, 1, -1);
}
