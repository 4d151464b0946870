/*
 * Gives the wizard's pages their common frame: a banner with heading and text, a separator, the
 * Quit and Help buttons, and helpers for moving between pages and building addresses. The first
 * page constructed fixes a geometry that the others share, and creating a page lays out its
 * controls from it. Notices from child controls pass through a guard against re-entry before they
 * reach the page's own handler, because a handler may pump messages while it is still running.
 */
#include "app/pages/CbrevPage.h"

#include <algorithm>

#include "app/CbrevApp.h"
#include "app/CbrevDlg.h"
#include "app/CbrevDoc.h"
#include "app/CbrevRegistry.h"
#include "core/CtbMessageServer.h"
#include "core/CtbPath.h"
#include "platform/GdiBitmap.h"
#include "platform/GdiResources.h"
#include "platform/Window.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtkMenu.h"
#include "ui/CtkMessageFilter.h"
#include "ui/CtxApplication.h"
#include "ui/CtxToolTip.h"
#include "ui/CtxWidgetServer.h"
#include "widgets/CtwButton.h"
#include "widgets/CtwExtendedStatic.h"
#include "widgets/CtwModalWidget.h"
#include "widgets/CtwPicture.h"
#include "widgets/CtwSeparator.h"
#include "widgets/CtwWidgetSet.h"

namespace {

// The geometry of the first page and how many pages share it.
CbrevPage::Geometry g_geometry;
int g_pageCount = 0;

const CtbColor kHeaderBackground(232, 232, 232);

CtbString Message(int id) { return CtbMessageServer::GetInstance().GetMessage(id); }

// A bitmap resource as a colour image; null when there is none.
CtbImageT<CtbColor>* ImageOfBitmap(int id) {
  // The bitmap is released on return, while the image made from it belongs to the caller;
  // SetBanner takes it over.
  std::unique_ptr<plat::GdiBitmap> bitmap = plat::LoadBitmapResource(id, false);
  if (!bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0) return nullptr;
  auto* image = new CtbImageT<CtbColor>(bitmap->Width(), bitmap->Height());
  for (int y = 0; y < bitmap->Height(); ++y) {
    CtbColor* row = image->Row(y);
    for (int x = 0; x < bitmap->Width(); ++x) {
      const uint32_t p = bitmap->Pixel(x, y);
      // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x00E8A010 becomes (232,
      // 160, 16).
      row[x] = CtbColor((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
  }
  return image;
}

}  // namespace

CbrevPage::CbrevPage(int width, int height)
    : m_guiFont(0),
      m_boldFont(1),
      m_largeFont(0),
      m_largeBoldFont(1),
      m_accentFont(CtbString("Arial"), 12, CtbFont::kBold | CtbFont::kItalic),
      m_smallFont(CtbString("Tahoma"), 8, 0) {
  // When the plain and bold fonts come out the same size, both large fonts grow by one.
  if (m_guiFont.GetSize() == m_boldFont.GetSize()) {
    m_largeFont.SetSize(m_largeFont.GetSize() + 1);
    m_largeBoldFont.SetSize(m_largeBoldFont.GetSize() + 1);
  }
  // Only the page that finds the count at zero sets the geometry; the sizes given to later pages
  // are not used here. The destructor counts down, so once every page is gone the next one
  // measures afresh.
  if (g_pageCount++ == 0) {
    Geometry g;
    g.width = width;
    g.height = height;
    g.buttonHeight = ClfLookAndFeel::GetMetric(35);
    g.contentLeft = 4;
    g.contentTop = kBannerHeight + 4;
    g.contentWidth = width - 8;
    g.bottomBand = g.buttonHeight + 14;
    // With a height of 400, buttons 23 high and the content starting at 114, the bottom band is 37
    // and the content 400 - 37 - 114 = 249 high.
    g.contentHeight = height - g.bottomBand - g.contentTop;
    g_geometry = g;
  }
}

CbrevPage::~CbrevPage() { --g_pageCount; }

const CbrevPage::Geometry& CbrevPage::GetGeometry() { return g_geometry; }

CtbRect CbrevPage::GetContentRect() const {
  const Geometry& g = g_geometry;
  return CtbRect(g.contentLeft, g.contentTop, g.contentLeft + g.contentWidth, g.contentTop + g.contentHeight);
}

void CbrevPage::OnCreate() {
  CtwWidget::OnCreate();
  Layout();
}

void CbrevPage::Layout() {
  const Geometry& g = g_geometry;
  const int W = g.width, H = g.height, B = g.buttonHeight;

  m_bannerPicture = new CtwPicture();
  m_bannerPicture->ModifyStyle(0x10, 0);
  m_bannerPicture->Create(this, CtbRect(0, 0, m_bannerWidth, m_bannerHeight), NextChildId());
  m_bannerPicture->SetImage(m_bannerImage.get());

  const auto headerStatic = [&](const CtbRect& rect, CtbFont* font) {
    auto* label = new CtwExtendedStatic();
    label->ModifyStyle(0xA10, 0);
    // The labels are children of the banner picture, so their rectangles count from its corner and
    // not from the page's.
    label->Create(m_bannerPicture, CtbString(), rect, NextChildId());
    label->SetBackgroundColor(kHeaderBackground);
    label->SetMargin(0);
    label->SetFont(font);
    return label;
  };
  m_heading = headerStatic(CtbRect(170, 15, 570, 35), &m_accentFont);
  m_headerText = headerStatic(CtbRect(170, 38, 510, 106), &m_smallFont);

  auto* separator = new CtwSeparator();
  // With H = 400 and B = 23 the separator spans 365 to 371 and the buttons below it 373 to 396.
  separator->Create(this, CtbRect(g.contentLeft, H - B - 12, g.contentLeft + g.contentWidth, H - B - 6),
                    NextChildId());

  const auto standardButton = [&](int textId, int left) {
    auto* button = new CtwButton();
    const int id = NextChildId();
    button->Create(this, Message(textId), CtbRect(left, H - B - 4, left + 70, H - 4), id);
    button->SetTabStop(false);
    return id;
  };
  m_quitId = standardButton(kQuitText, g.contentLeft);
  m_helpId = standardButton(kHelpText, g.contentLeft + 74);
  (void)W;
}

void CbrevPage::SetBanner(CtbImageT<CtbColor>* image) {
  // The page owns the given image from here on and frees it on every path; only the resampled copy
  // is kept.
  std::unique_ptr<CtbImageT<CtbColor>> given(image);
  m_bannerImage.reset();
  if (given && given->GetWidth() > 0 && given->GetHeight() > 0) {
    const int W = g_geometry.width;
    m_bannerWidth = W;
    // The banner fills the page width and keeps its proportions: a 400 by 100 image on a page 600
    // wide becomes 600 by 150.
    m_bannerHeight = static_cast<int>(static_cast<double>(W) / given->GetWidth() * given->GetHeight());
    m_bannerImage.reset(given->Resample(m_bannerWidth, m_bannerHeight));
  }
  if (m_bannerPicture) {
    // The picture gets the new image, or null when none was usable, before it is redrawn. With no
    // picture yet, Layout hands the image over later.
    m_bannerPicture->SetImage(m_bannerImage.get());
    if (m_bannerPicture->GetWindow()) m_bannerPicture->Redraw(nullptr);
  }
}

void CbrevPage::SetText(int pictureId, int headingId, int textId) {
  // An id of -1 leaves the banner as it is, whereas an id with no bitmap behind it clears the
  // banner.
  if (pictureId != -1) SetBanner(ImageOfBitmap(pictureId));
  const auto fill = [](CtwExtendedStatic* label, int messageId) {
    if (!label) return;
    // For a label, -1 means empty and hidden, so text from an earlier call does not stay on show.
    label->SetName(messageId == -1 ? CtbString() : Message(messageId));
    label->ShowWindow(messageId != -1);
  };
  fill(m_heading, headingId);
  fill(m_headerText, textId);
}

CtwButton* CbrevPage::AddButton(int id, int textId, int position, int tooltipId) {
  const Geometry& g = g_geometry;
  // Positions count from the right edge, 74 apart for a button 70 wide: on a page 600 wide,
  // position 1 starts at 526 and position 2 at 452.
  const int left = g.width - 74 * position;
  auto* button = new CtwButton();
  // Tool tips are switched on before the button is created, but the text can only be attached
  // afterwards, once there is a tool tip to take it.
  if (tooltipId != -1) button->EnableToolTip();
  if (!button->Create(this, Message(textId), CtbRect(left, g.height - g.buttonHeight - 4, left + 70, g.height - 4),
                      id)) {
    delete button;
    return nullptr;
  }
  button->SetTabStop(false);
  if (tooltipId != -1 && button->GetToolTip()) button->GetToolTip()->AddToolFromMessage(button, tooltipId);
  return button;
}

void CbrevPage::GoToPage(int page) {
  // A page whose parent is not a widget set stays where it is.
  auto* set = dynamic_cast<CtwWidgetSet*>(GetParentWidget());
  if (!set) return;
  set->SelectChild(page);
  set->Invalidate();
  // Paints the new page now instead of waiting for the message queue to be served.
  if (set->GetWindow()) plat::WindowSystem::Current().UpdateWindow(set->GetWindow());
}

int CbrevPage::LoadPageOf(int projectType) {
  return projectType == CbrevDoc::kMosaic || projectType == CbrevDoc::kDocument ? kLoadRowsPage : kLoadOneRowPage;
}

void CbrevPage::GoToLoadPage() { GoToPage(LoadPageOf(g_pDocument ? g_pDocument->projectType : 0)); }

void CbrevPage::PumpMessages() {
  if (g_pDialog) g_pDialog->RunIdleTracking();
  plat::WindowSystem& system = plat::WindowSystem::Current();
  // What the display has sent since (the user's keys and clicks on X) joins the queue first.
  if (plat::WindowBackend* backend = system.GetBackend()) backend->Pump(0);
  plat::WindowMessage message;
  // Runs until the queue is empty. Handlers of any control can run inside this loop, before the
  // caller has finished, which is what the guard in OnChildNotify is for.
  while (system.PeekMessage(message)) {
    if (!CtkPreTranslateMessage(message)) system.DispatchMessage(message);
  }
}

void CbrevPage::SetUrlParameter(CtbString& url, const CtbString& key, const CtbString& value) {
  // The lead character makes the key match as a whole: "lang" is not found inside "?mylang=". A
  // URL without the key stays unchanged.
  for (const char* lead : {"?", "&"}) {
    CtbString pattern(lead);
    pattern += key;
    pattern += CtbString("=");
    const int at = url.Find(pattern, 0);
    if (at >= 0) {
      const int insert = at + pattern.GetLength();
      // The value goes directly after the equals sign, so "?lang=&x=1" with "en" becomes
      // "?lang=en&x=1".
      url = url.Left(insert) + value + url.Mid(insert);
      return;
    }
  }
}

CtbString CbrevPage::BuildUrl(int kind) {
  if (kind != 1) return CtbString();
  CtbString url = RegReadString("Publish URL", CtbString());
  SetUrlParameter(url, CtbString("lang"), RegReadString("Language", CtbString("en")));
  uint32_t version[4];
  GetWizardVersion(version);
  CtbString text;
  // Only the first three of the four version numbers are used: 2, 1, 0, 5 gives "2.1.0".
  for (int i = 0; i < 3; ++i) {
    CtbString number;
    number.FormatInt(static_cast<int>(version[i]));
    if (i > 0) text += CtbString(".");
    text += number;
  }
  SetUrlParameter(url, CtbString("qlver"), text);
  return url;
}

CtbRect CbrevPage::FitRectToAspect(const CtbRect& source, const CtbRect& target) {
  CtbRect out = target;
  const int sw = source.Width(), sh = source.Height(), tw = target.Width(), th = target.Height();
  // An empty source or target has no aspect to fit, so the target comes back unchanged, as it does
  // when both aspects are equal.
  if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return out;
  const double sourceAspect = static_cast<double>(sw) / sh;
  const double targetAspect = static_cast<double>(tw) / th;
  if (sourceAspect > targetAspect) {
    // A wider source keeps the full target width: 200 by 100 in a 100 by 100 target at the origin
    // gets height 50, from top 25 to bottom 75.
    const int height = static_cast<int>(tw / sourceAspect);
    out.top = target.top + static_cast<int>((th - height) / 2.0);
    out.bottom = out.top + height;
  } else if (sourceAspect < targetAspect) {
    // A narrower source keeps the full height: 100 by 200 in the same target gets width 50, from
    // left 25 to right 75.
    const int width = static_cast<int>(sourceAspect * th);
    out.left = target.left + static_cast<int>((tw - width) / 2.0);
    out.right = out.left + width;
  }
  return out;
}

std::vector<int> CbrevPage::GetHelpMenuItems() const {
  if (RegReadString("Help", CtbString()).IsEmpty()) return {};
  return {kHelpCommand};
}

void CbrevPage::ShowHelpMenu() {
  auto* help = dynamic_cast<CtwWidget*>(GetChild(m_helpId));
  if (!help || !help->GetWindow()) return;
  CtkMenu menu;
  for (int item : GetHelpMenuItems()) menu.AppendItem(item, Message(kContentsText));
  const CtbSize size = help->GetClientSize();
  // The menu opens from the button's top right corner, converted to screen coordinates.
  const plat::GdiPoint corner = help->GetWindow()->ClientToScreen({size.cx, 0});
  const int chosen = menu.TrackPopupMenu(CtkMenu::kTrackReturnCommand, corner.x, corner.y, GetWindow());
  // The button saw its press but not the release that the menu took.
  if (help->GetWindow()) {
    const plat::GdiPoint inside{size.cx / 2, size.cy / 2};
    plat::WindowSystem::Current().SendMessage(help->GetWindow(), plat::kWmLButtonUp, 0,
                                              plat::MakeLParam(inside.x, inside.y));
  }
  // The choice is carried out only after the button has had its release, so it is not left pressed
  // while the help opens.
  if (chosen == kHelpCommand) OnHelpCommand();
}

void CbrevPage::OnHelpCommand() {
  CtbString target = RegReadString("Help", CtbString());
  if (target.IsEmpty()) return;
  // The test on four letters covers both http and https addresses.
  const bool web = target.Left(4) == CtbString("http");
  if (!web && !CtbPath::IsAbsolute(target)) {
    // A relative help path counts from the program folder, or from the module's directory when
    // there is no application object; a slash is added only if the folder lacks one.
    CtbString folder = CbrevApp::GetApp() ? CbrevApp::GetApp()->GetProgramFolder() : CtbPath::GetModuleDirectory();
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'/') folder += CtbString("/");
    target = folder + target;
  }
  SetUrlParameter(target, CtbString("lang"), RegReadString("Language", CtbString("en")));
  if (web) CtxLauncher::Open(target);
  else CtxLauncher::OpenDocument(target, 0);
}

int CbrevPage::OnChildNotify(int childId, int code, int a, int b, void* c) {
  const std::pair<int, int> notice(childId, code);
  // A notice already being handled is swallowed when the same child sends the same code again, for
  // instance a second click while the first one's handler pumps messages. Children in m_nestable
  // are exempt, and a different code from the same child still gets through.
  if (!m_nestable.count(childId) && std::find(m_handling.begin(), m_handling.end(), notice) != m_handling.end())
    return childId;
  m_handling.push_back(notice);
  struct Done {
    std::vector<std::pair<int, int>>& handling;
    // The entry is removed on every way out, exceptions included. Handlers nest strictly, so the
    // last entry is this call's own.
    ~Done() { handling.pop_back(); }
  } done{m_handling};
  return OnPageNotify(childId, code, a, b, c);
}

int CbrevPage::OnPageNotify(int childId, int code, int a, int b, void* c) {
  if (childId == m_quitId && code == kCtwNotifyClicked) {
    if (auto* set = dynamic_cast<CtwWidget*>(GetParentWidget())) {
      // The modal widget is two levels up: the page's parent is the set, and the set's parent is
      // the widget to close.
      if (auto* modal = dynamic_cast<CtwModalWidget*>(set->GetParentWidget())) modal->Close();
    }
  } else if (childId == m_helpId && code == kCtwNotifyPress) {
    // Help reacts to the press and Quit to the completed click, which is why ShowHelpMenu has to
    // supply the release itself.
    ShowHelpMenu();
  }
  return CtwWidget::OnChildNotify(childId, code, a, b, c);
}
