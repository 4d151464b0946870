#pragma once
// Page 1: the greeting and the three kinds of project as picture buttons. A click stores the
// project type in the document and opens the load page for it (a panorama keeps a full sphere
// chosen in the preferences); the hint below the buttons describes the kind under the mouse.
// Shift+I switches the processor-specific code paths off and on again.
#include "app/pages/CbrevPage.h"

class CtwExtendedStatic;

class CbrevPageWelcome : public CbrevPage {
 public:
  enum : int { kPanoramaButton = 1003, kMosaicButton = 1004, kDocumentButton = 1005, kHint = 1006 };
  enum : int {
    kTitle = 20001000,
    kWelcomeText = 20001001,
    kPanoramaHint = 20001004,
    kMosaicHint = 20001005,
    kDocumentHint = 20001006,
    kDescription = 20001011,
    kDefaultHint = 20001012,
  };
  enum : int { kBanner = 149 };

  CbrevPageWelcome(int width, int height) : CbrevPage(width, height) {}

  int OnPageNotify(int childId, int code, int a, int b, void* c) override;
  void OnKeyUp(CtbToolEvent& event) override;
  // The hint's message for the child the mouse is over.
  static int HintOf(int childId);

 protected:
  void Layout() override;

 private:
  CtwExtendedStatic* MakeStatic(int id, int textId, const CtbRect& rect, CtbFont* font);
  void ShowHint(int messageId);
};
