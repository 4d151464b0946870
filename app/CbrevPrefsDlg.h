#pragma once
// The hidden preferences dialog of the load pages: the document's rendering defaults (rotate,
// flip, automatic cropping, the full-sphere project type, high definition, the default focal, the
// two render heights and the JPEG quality). The values are read from the document when it opens;
// OK checks every field in the dialog's order and stops at the first one refused, naming what is
// wanted; only when all are valid are they written to the document. Cancel changes nothing.
// Heights below 16 pixels and focals of 0 or less are refused like a quality outside 1..100.
#include <string>

#include "core/CtbString.h"

class CbrevDoc;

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
  // Messages shown when a field is refused.
  enum : int { kIntegerMessage = 61712, kNumberMessage = 61713, kRangeMessage = 61714 };
  static constexpr int kMinimumHeight = 16;

  // What the user sees and edits: the five check boxes and the four fields' texts.
  struct Fields {
    bool rotate = false, flip = false, autoCrop = false, fullSphere = false, highDefinition = false;
    std::string focal, renderHeight, highDefinitionHeight, jpegQuality;
  };

  CbrevPrefsDlg() = default;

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

 private:
  bool Refuse(int control, int message, int low = 0, int high = 0);

  int m_failedControl = 0;
  CtbString m_failureText;
};
