#pragma once
// The frame every wizard page shares: a header picture across the top with a heading and a short
// text drawn over it, one content rectangle for the page's own widgets, a separator with the Quit
// and Help buttons at the bottom left, the page's own buttons at the bottom right, the Help menu,
// page switching, and the message pump that keeps the pages answering during long computations.
//
// The geometry is fixed by the first page made (all pages have the size of the page set):
//   content (4, 114, W - 8, H - (B + 14) - 114), B the look's button height (metric 35).
// A page builds its widgets in Layout (run when its window is made), calling this Layout first,
// and reacts to its children in OnPageNotify, chaining to this one for Quit and Help.
//
// Nested pumps: a computation started from a child's notice pumps messages while it runs, so the
// same child could notify again before the first notice is handled. Such a notice is dropped
// unless the page allowed it (a stop button, whose second click asks the computation to stop).
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/CtbRect.h"
#include "image/CtbImage.h"
#include "ui/CtbFont.h"
#include "widgets/CtwWidget.h"

class CtwButton;
class CtwExtendedStatic;
class CtwPicture;
class CtwSeparator;

class CbrevPage : public CtwWidget {
 public:
  // Page numbers: the child ids of the page set.
  enum : int {
    kWelcomePage = 1,
    kLoadOneRowPage = 2,
    kLoadRowsPage = 3,
    kProgressPage = 4,
    kPublishPage = 5,
    kSavePage = 6,
  };
  enum : int { kHelpCommand = 1000 };
  enum : int { kHelpText = 20000009, kQuitText = 20000010, kContentsText = 20000600 };
  // The header area until a picture is set, and the heading's background.
  enum : int { kBannerWidth = 600, kBannerHeight = 110 };

  // The geometry all pages share.
  struct Geometry {
    int width = 0;
    int height = 0;
    int buttonHeight = 0;
    int contentLeft = 0;
    int contentTop = 0;
    int contentWidth = 0;
    int bottomBand = 0;
    int contentHeight = 0;
  };

  CbrevPage(int width, int height);
  ~CbrevPage() override;

  // The geometry fixed by the first page made; it is made again when no page is left.
  static const Geometry& GetGeometry();
  CtbRect GetContentRect() const;

  // Takes the image (deleted here): the header becomes it scaled to the page width. Null: none.
  void SetBanner(CtbImageT<CtbColor>* image);
  const CtbImageT<CtbColor>* GetBanner() const { return m_bannerImage.get(); }
  int GetBannerWidth() const { return m_bannerWidth; }
  int GetBannerHeight() const { return m_bannerHeight; }
  // The page's title: the heading stands in its place, so nothing changes on the page.
  void SetTitle(int messageId) { m_titleId = messageId; }
  int GetTitle() const { return m_titleId; }
  // The header: the bitmap resource as the banner (-1 keeps it), the heading's and the text's
  // messages (-1 hides them with an empty text).
  void SetText(int pictureId, int headingId, int textId);
  // A button at slot `position` from the right (1 the rightmost, each further slot 74 pixels to
  // the left), outside the tab order; a tooltip of the message when it is not -1.
  CtwButton* AddButton(int id, int textId, int position, int tooltipId);

  void GoToPage(int page);
  // Page 2 for a panorama or a sphere, 3 for a mosaic or a document.
  void GoToLoadPage();
  void GoToStartPage() { GoToPage(kWelcomePage); }
  static int LoadPageOf(int projectType);

  // Handles every pending window message (after the dialog's hover tracking) and returns when none
  // is left.
  virtual void PumpMessages();
  // Kind 1: the publishing address with its "lang" and "qlver" parameters filled in; else empty.
  virtual CtbString BuildUrl(int kind);
  // Puts the value right after the first "?key=" of the address, else after the first "&key=";
  // otherwise the address stays as it is.
  static void SetUrlParameter(CtbString& url, const CtbString& key, const CtbString& value);
  // The target shrunk to the source's proportions, centred.
  static CtbRect FitRectToAspect(const CtbRect& source, const CtbRect& target);

  // The help command: the "Help" setting opened (the program's folder in front of a relative
  // path) with the user's language.
  void OnHelpCommand();
  // The Help menu's items: 1000 "Contents" when the "Help" setting is not empty.
  std::vector<int> GetHelpMenuItems() const;

  // Children's notices: dropped when the same child's same notice is being handled already
  // further up the stack (unless allowed), else handed to OnPageNotify.
  int OnChildNotify(int childId, int code, int a, int b, void* c) final;
  virtual int OnPageNotify(int childId, int code, int a, int b, void* c);
  // The child's notices may run again while the first is being handled.
  void AllowNestedNotify(int childId) { m_nestable.insert(childId); }

  int GetQuitButtonId() const { return m_quitId; }
  int GetHelpButtonId() const { return m_helpId; }
  CtwPicture* GetBannerPicture() const { return m_bannerPicture; }
  CtwExtendedStatic* GetHeading() const { return m_heading; }
  CtwExtendedStatic* GetHeaderText() const { return m_headerText; }

  void OnCreate() override;

 protected:
  // Builds the banner, heading, header text, separator, Quit and Help.
  virtual void Layout();
  int NextChildId() { return m_nextChildId++; }

  CtbFont m_guiFont;
  CtbFont m_boldFont;
  CtbFont m_largeFont;
  CtbFont m_largeBoldFont;
  CtbFont m_accentFont;
  CtbFont m_smallFont;

 private:
  // Tracks the Help menu under the Help button, then releases the button.
  void ShowHelpMenu();

  int m_nextChildId = 0;
  int m_quitId = -1;
  int m_helpId = -1;
  int m_titleId = -1;
  std::unique_ptr<CtbImageT<CtbColor>> m_bannerImage;
  int m_bannerWidth = kBannerWidth;
  int m_bannerHeight = kBannerHeight;
  CtwPicture* m_bannerPicture = nullptr;
  CtwExtendedStatic* m_heading = nullptr;
  CtwExtendedStatic* m_headerText = nullptr;
  // The notices being handled now (child id, code), and the children allowed to nest.
  std::vector<std::pair<int, int>> m_handling;
  std::set<int> m_nestable;
};
