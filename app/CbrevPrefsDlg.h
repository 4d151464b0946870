#pragma once
// The hidden preferences dialog of the load pages: the document's rendering defaults (rotate,
// flip, automatic cropping, the full-sphere project type, high definition, the default focal, the
// two render heights and the JPEG quality). The values are read from the document when it opens;
// OK checks every field in the dialog's order and stops at the first one refused, naming what is
// wanted; only when all are valid are they written to the document. Cancel changes nothing.
// Heights outside the document's render heights (16 pixels up to the largest the render can make)
// and focals of 0 or less are refused like a quality outside 1..100; the checks are the document's,
// which the settings read at start runs too.
//
// The window: "Preferences", 221 by 185 dialog units over the active window, made of the widget
// library's check boxes (text left of the glyph), edits, texts and push buttons, with the
// "Parameters" group drawn around the fields. Enter is OK, Escape and Cancel close it unchanged; a
// refused field shows its message through the prompter, takes the focus with its text selected,
// and the dialog stays open.
#include <functional>
#include <memory>
#include <string>

#include "core/CtbString.h"

class CbrevDoc;
class CtkDialog;
class CtwWidget;

class CbrevPrefsDlg {
 public:
  // Control ids, in the dialog's order.
  enum : int {
    kHighDefinitionCheck = 1000,
    kFullSphereCheck = 1001,
    kAutoCropCheck = 1002,
    kRotateCheck = 1003,
    kFlipCheck = 1004,
    kFocalEdit = 1005,
    kRenderHeightEdit = 1006,
    kHighDefinitionHeightEdit = 1007,
    kJpegQualityEdit = 1009,
  };
  // The push buttons and the dialog's results.
  enum : int { kOkButton = 1, kCancelButton = 2 };
  enum : int { kResultOk = 1, kResultCancel = 2 };
  // The window: template size in dialog units, and the caption.
  enum : int { kTemplateId = 138, kWidthUnits = 221, kHeightUnits = 185 };
  static constexpr const char* kCaption = "Preferences";
  // Messages shown when a field is refused.
  enum : int { kIntegerMessage = 61712, kNumberMessage = 61713, kRangeMessage = 61714 };

  // What the user sees and edits: the five check boxes and the four fields' texts.
  struct Fields {
    bool rotate = false, flip = false, autoCrop = false, fullSphere = false, highDefinition = false;
    std::string focal, renderHeight, highDefinitionHeight, jpegQuality;
  };

  CbrevPrefsDlg();
  ~CbrevPrefsDlg();
  CbrevPrefsDlg(const CbrevPrefsDlg&) = delete;
  CbrevPrefsDlg& operator=(const CbrevPrefsDlg&) = delete;

  // Shows the dialog on the program's document over the active window and runs it until the user
  // ends it: 1 for OK (the document has the values), 2 for Cancel (the document is unchanged), -1
  // when there is no document or the window could not be made.
  int DoModal();
  // The dialog without its loop, for callers that drive it themselves: false when its window could
  // not be made. End closes it and gives DoModal's answer (Cancel when the user has not ended it).
  bool Begin(CbrevDoc& doc);
  int End();
  // Called each time the window has been shown, before its loop runs.
  void SetShownHook(std::function<void(CbrevPrefsDlg&)> hook) { m_shownHook = std::move(hook); }
  CtkDialog* GetHostDialog() const { return m_host.get(); }
  // The widget covering the window's client area: the controls are its children by their ids
  // (the texts have ids from kFirstTextId on, the order of the table).
  CtwWidget* GetPanel() const;
  enum : int { kFirstTextId = 3000 };
  // The fields as the controls show them.
  Fields ReadControls() const;
  // OK as the button does it: the fields checked and written to the document, or the refusal
  // shown and the failing control focused. True when the dialog ended.
  bool ConfirmFromControls();

  // The members from the document, and the fields from the members.
  void LoadFromDocument(const CbrevDoc& doc);
  Fields GetFields() const;
  // OK: reads and checks the fields in order; at the first refusal returns false with the failing
  // control and the message, and neither the members nor the document change. Else the document
  // receives the values and true is returned.
  bool Ok(const Fields& fields, CbrevDoc& doc);
  int GetFailedControl() const { return m_failedControl; }
  const CtbString& GetFailureText() const { return m_failureText; }

  // The members.
  int autoCrop = 0, flip = 0, fullSphere = 0, highDefinitionHeight = 0, renderHeight = 0, highDefinition = 0,
      rotate = 0, jpegQuality = 0;
  double defaultFocal = 0.0;

  // A field's integer ("  -12 "), or false; a number in the C form, or false.
  static bool ParseInteger(const std::string& text, int& value);
  static bool ParseNumber(const std::string& text, double& value);
  // The focal as the field shows it: 15 significant digits.
  static std::string FormatNumber(double value);
  // The words of a refusal, from the program's messages: the range's low and high stand in the
  // range message's "%1" and "%2".
  static CtbString RefusalText(int message, int low = 0, int high = 0);

 private:
  bool Refuse(int control, int message, int low = 0, int high = 0);
  void FillControls();

  int m_failedControl = 0;
  CbrevDoc* m_doc = nullptr;
  std::unique_ptr<CtkDialog> m_host;
  std::function<void(CbrevPrefsDlg&)> m_shownHook;
  CtbString m_failureText;
};
