/*
 * Builds a modal dialog from a table of controls and moves a document's rendering settings through
 * it and back. Begin copies the document into the members, creates the host window with its panel
 * and fills the controls from the members as text. A click or key reaches the panel, which asks
 * ConfirmFromControls to read the controls and pass them to Ok, where they are parsed and, if all
 * are accepted, stored in the members and the document. End reads the result and destroys the
 * window, so it has to come last. DoModal runs this whole sequence, while other callers can use
 * Begin and End directly.
 */
#include "app/CbrevPrefsDlg.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/CbrevApp.h"
#include "app/CbrevDoc.h"
#include "core/CtbMessageServer.h"
#include "platform/Window.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/Ctb2DDraw.h"
#include "ui/CtbToolEvent.h"
#include "ui/CtkDialog.h"
#include "ui/CtxMessagePrompter.h"
#include "widgets/CtwButton.h"
#include "widgets/CtwCheckBox.h"
#include "widgets/CtwEdit.h"
#include "widgets/CtwModalWidget.h"
#include "widgets/CtwStatic.h"

namespace {

// ---- The window ----

enum class Kind { kCheck, kEdit, kDefaultButton, kButton, kTextRight, kTextLeft, kGroup };

struct Control {
  int id;  // 0: a text, numbered from the first text id in this order
  Kind kind;
  const char* text;
  int x, y, width, height;  // dialog units
};

// OnCreate walks the rows in this order, so a text's id depends on its place among the texts. "mm"
// is the fourth and gets 3003; the group row takes no number, so the first "pixels" gets 3004. A
// text row inserted in between shifts the ids after it.
constexpr Control kControls[] = {
    {CbrevPrefsDlg::kRotateCheck, Kind::kCheck, "Rotate Panorama ", 29, 22, 76, 10},
    {CbrevPrefsDlg::kFlipCheck, Kind::kCheck, "Flip Panorama ", 29, 37, 76, 10},
    {CbrevPrefsDlg::kAutoCropCheck, Kind::kCheck, "Auto Crop ", 29, 52, 76, 10},
    {CbrevPrefsDlg::kFullSphereCheck, Kind::kCheck, "Full Sphere ", 29, 67, 76, 10},
    {CbrevPrefsDlg::kHighDefinitionCheck, Kind::kCheck, "High Definition ", 29, 82, 76, 10},
    {CbrevPrefsDlg::kFocalEdit, Kind::kEdit, "", 96, 99, 28, 14},
    {CbrevPrefsDlg::kRenderHeightEdit, Kind::kEdit, "", 96, 117, 28, 14},
    {CbrevPrefsDlg::kHighDefinitionHeightEdit, Kind::kEdit, "", 96, 135, 28, 14},
    {CbrevPrefsDlg::kJpegQualityEdit, Kind::kEdit, "", 96, 153, 28, 14},
    {CbrevPrefsDlg::kOkButton, Kind::kDefaultButton, "OK", 164, 7, 50, 14},
    {CbrevPrefsDlg::kCancelButton, Kind::kButton, "Cancel", 164, 24, 50, 14},
    {0, Kind::kTextRight, "Default Focal", 11, 102, 79, 8},
    {0, Kind::kTextRight, "Normal Render Height", 11, 120, 79, 8},
    {0, Kind::kTextRight, "High Def Render Height", 11, 138, 79, 8},
    {0, Kind::kTextLeft, "mm", 130, 102, 12, 8},
    {0, Kind::kGroup, "Parameters", 7, 7, 148, 171},
    {0, Kind::kTextLeft, "pixels", 130, 120, 18, 8},
    {0, Kind::kTextLeft, "pixels", 130, 138, 18, 8},
    {0, Kind::kTextRight, "JPEG Compression", 11, 156, 79, 8},
};

CtbRect PixelRect(const Control& c) {
  // Position and size are converted separately and then added, so rows of equal size stay equal in
  // pixels wherever they stand.
  const int left = CtkDialog::UnitsToPixelsX(c.x), top = CtkDialog::UnitsToPixelsY(c.y);
  return CtbRect(left, top, left + CtkDialog::UnitsToPixelsX(c.width), top + CtkDialog::UnitsToPixelsY(c.height));
}

// The pixel size whose dialog units are exactly `units` (pixels become units rounding up).
template <class ToPixels, class ToUnits>
int TemplatePixels(int units, ToPixels toPixels, ToUnits toUnits) {
  // The first guess may convert back to more units than asked for, so the loop takes off one pixel
  // at a time until it does not, stopping at 0 at the latest.
  int pixels = toPixels(units);
  while (pixels > 0 && toUnits(pixels) > units) --pixels;
  return pixels;
}

// Look metrics of the check glyph and the gap after it; the look's button-text colour.
enum : int { kCheckSize = 25, kSmallCheckSize = 27, kGlyphGap = 33, kTextColor = 14 };

// Declared early because DialogKeys holds a pointer to the panel. DialogKeys::OnKeyDown is defined
// after the panel class, since it calls the panel's Close and Confirm.
class PrefsPanel;

// Escape closes the dialog from any of its controls, and Return confirms it from those that do
// not click with it, whether or not the running application lets the dialog see their keys first.
template <class Base>
class DialogKeys : public Base {
 public:
  void SetPanel(PrefsPanel* panel, bool confirmsOnReturn) {
    m_panel = panel;
    m_confirmsOnReturn = confirmsOnReturn;
  }
  void OnKeyDown(CtbToolEvent& event) override;

 private:
  // While this is null, as it is before SetPanel, every key goes on to the base widget.
  PrefsPanel* m_panel = nullptr;
  bool m_confirmsOnReturn = false;
};

// A check box whose text stands right-aligned before its glyph.
class TextLeftCheckBox : public DialogKeys<CtwCheckBox> {
 public:
  void Draw(Ctb2DDraw& draw) override {
    CtbRect client;
    GetClientRect(client);
    const int state = GetDrawState();
    ClfLookAndFeel& look = ClfLookAndFeel::Get();
    const int size = ClfLookAndFeel::GetMetric(HasStyle(kCtwSmall) ? kSmallCheckSize : kCheckSize);
    const int gap = ClfLookAndFeel::GetMetric(kGlyphGap);
    SelectFont(draw);
    // The glyph is drawn with no text and without the focused state, because the focus is shown
    // around the text instead.
    look.DrawButton(draw, CtbRect(client.right - size, client.top, client.right, client.bottom), CtbString(),
                    state & ~kCtwStateFocused, kCheckBoxKind, nullptr, kImageLeft, 0, false);
    // The maximum keeps the text's width from going negative when the control is narrower than
    // glyph and gap together.
    const CtbRect text(client.left, client.top, std::max(client.left, client.right - size - gap), client.bottom);
    look.DrawStaticText(draw, text, GetName(), state, nullptr, ClfLookAndFeel::kAlignRight,
                        look.GetLookColor(kTextColor));
    if (state & kCtwStateFocused) {
      // The focus frame hugs the right-aligned text. In a text area 60 pixels wide, a text of 40
      // gets a frame of 42 that ends at the area's right edge; a text of 70 gets the full 60.
      const int width = std::min(text.Width(), draw.GetTextExtent(GetName().ToMultiByte()).cx + 2);
      look.DrawFocusRect(draw, text.right - width, client.top, width, client.Height());
    }
  }
};

using PrefsEdit = DialogKeys<CtwEditString>;
using PrefsButton = DialogKeys<CtwButton>;

// The widget over the dialog's client area: the controls, the group drawn around the fields, and
// OK and Cancel.
class PrefsPanel : public CtwModalWidget {
 public:
  explicit PrefsPanel(CbrevPrefsDlg& owner) : m_owner(owner) {}

  void OnCreate() override {
    CtwModalWidget::OnCreate();
    int textId = CbrevPrefsDlg::kFirstTextId;
    for (const Control& c : kControls) {
      const CtbRect rect = PixelRect(c);
      const CtbString text(c.text);
      switch (c.kind) {
        case Kind::kCheck: {
          auto* check = new TextLeftCheckBox();
          check->SetPanel(this, true);
          check->Create(this, text, rect, c.id);
          break;
        }
        case Kind::kEdit: {
          auto* edit = new PrefsEdit();
          edit->SetPanel(this, true);
          // Every field of the dialog holds a number.
          edit->SetMaxLength(CtwEdit::kNumberMaxLength);
          edit->Create(this, text, rect, c.id);
          break;
        }
        case Kind::kDefaultButton:
        case Kind::kButton: {
          auto* button = new PrefsButton();
          // False leaves Return to the button itself. With true, Return on Cancel would confirm
          // the dialog.
          button->SetPanel(this, false);
          button->Create(this, text, rect, c.id);
          break;
        }
        case Kind::kTextRight:
        case Kind::kTextLeft: {
          auto* label = new CtwStaticString();
          label->SetAlignment(c.kind == Kind::kTextRight ? ClfLookAndFeel::kAlignRight : ClfLookAndFeel::kAlignLeft);
          label->Create(kCtwVisible, this, text, rect, textId++);
          break;
        }
        case Kind::kGroup:
          // The group gets no widget of its own; its place and caption are kept for Draw.
          m_group = rect;
          m_groupText = text;
          break;
      }
    }
  }

  // The group: an etched frame whose top runs through the middle of its caption.
  void Draw(Ctb2DDraw& draw) override {
    CtwModalWidget::Draw(draw);
    if (m_groupText.IsEmpty()) return;
    SelectFont(draw);
    ClfLookAndFeel& look = ClfLookAndFeel::Get();
    const CtbSize text = draw.GetTextExtent(m_groupText.ToMultiByte());
    const CtbRect frame(m_group.left, m_group.top + text.cy / 2, m_group.right, m_group.bottom);
    // The caption's box starts 8 pixels in from the frame and is 4 pixels wider than its text,
    // which leaves 2 on each side once the text is centred.
    const CtbRect caption(m_group.left + 8, m_group.top, m_group.left + 8 + text.cx + 4, m_group.top + text.cy);
    look.DrawGroupBox(draw, frame, 0, caption, 0);
    // Painted after the frame and before the text, so that no frame line shows through the
    // caption.
    draw.FillRectColor(caption, draw.GetBackgroundColor());
    look.DrawStaticText(draw, caption, m_groupText, GetDrawState(), nullptr, ClfLookAndFeel::kAlignCentre,
                        look.GetLookColor(kTextColor));
  }

  int OnChildNotify(int childId, int code, int, int, void*) override {
    // Notifications other than clicks change nothing, and the child's id is the answer either way.
    if (code != kCtwNotifyClicked) return childId;
    if (childId == CbrevPrefsDlg::kOkButton) Confirm();
    else if (childId == CbrevPrefsDlg::kCancelButton) Close();
    return childId;
  }

  // Return as the dialog sees it before its control: the control that has the focus acts on it
  // when it gets the key, so only Return outside the controls confirms here.
  void OnOk() override {
    // An edit or check box confirms by itself when it gets the key. Confirming here as well would
    // handle one key press twice, and a refused field would show its message a second time.
    plat::Window* focus = plat::WindowSystem::Current().GetFocus();
    for (CtwWidget* child : GetChildren())
      if (focus && child->GetWindow() == focus) return;
    Confirm();
  }
  void Close() override { End(CtkDialog::kIdCancel); }
  void Confirm() {
    if (m_ended) return;
    // The flag is set only on success, so a refused dialog can be confirmed again.
    // ConfirmFromControls has already ended the dialog by then, which is why End is not called
    // here.
    if (m_owner.ConfirmFromControls()) m_ended = true;
  }
  void End(int result) {
    if (m_ended) return;
    // Set before EndDialog, so a further Close or Confirm that arrives while the dialog is ending
    // does nothing.
    m_ended = true;
    if (CtkDialog* dialog = GetDialog()) dialog->EndDialog(result);
  }

 private:
  CbrevPrefsDlg& m_owner;
  CtbRect m_group;
  CtbString m_groupText;
  bool m_ended = false;
};

// Escape is tested for every control, Return only for those set up to confirm. A key handled here
// is not passed on to the base widget.
template <class Base>
void DialogKeys<Base>::OnKeyDown(CtbToolEvent& event) {
  if (m_panel && event.GetKeyCode() == plat::kVkEscape) {
    m_panel->Close();
    return;
  }
  if (m_panel && m_confirmsOnReturn && event.GetKeyCode() == plat::kVkReturn) {
    m_panel->Confirm();
    return;
  }
  Base::OnKeyDown(event);
}

// The dialog's window: the template's size, in the middle of its owner (of the work area without
// one).
class PrefsHost : public CtkDialog {
 public:
  PrefsHost(PrefsPanel* panel, plat::Window* owner)
      : CtkDialog(-1, panel,
                  CtbRect(0, 0, TemplatePixels(CbrevPrefsDlg::kWidthUnits, UnitsToPixelsX, PixelsToUnitsX),
                          TemplatePixels(CbrevPrefsDlg::kHeightUnits, UnitsToPixelsY, PixelsToUnitsY)),
                  kStylePopup | kStyleVisible | kStyleCaption | kStyleSysMenu | kStyleModalFrame, owner) {}

 protected:
  bool OnInitDialog() override {
    // Placed as the program's other dialogs: centred on its owner, its frame kept on the work area.
    if (plat::Window* window = GetWindow())
      window->SetRect(
          plat::PlaceOver(window->GetOwner(), UnitsToPixelsX(GetWidth()), UnitsToPixelsY(GetHeight()), window));
    CtkDialog::OnInitDialog();
    return true;
  }
};

// Strips spaces and tabs only, so a line break stays and makes the number parsers refuse the text.
// In "  -12 " the first kept character is at 2 and the last at 4, which gives a length of 3. The
// last one is sure to exist once a first has been found.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

CtbString MessageText(int id, const char* fallback) {
  CtbString text;
  // An entry that is found but empty counts as missing, so a refusal always has words to show.
  if (CtbMessageServer::GetInstance().FindMessage(id, text) && !text.IsEmpty()) return text;
  return CtbString(fallback);
}

}  // namespace

// Accepts a whole decimal integer that fits an int, and leaves value untouched on failure.
bool CbrevPrefsDlg::ParseInteger(const std::string& text, int& value) {
  const std::string t = Trimmed(text);
  if (t.empty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  // The end pointer must have reached the terminator: "12.5" stops at the point and is refused.
  // "3000000000" fits a long long but exceeds INT_MAX, so the range test has to come before the
  // cast.
  if (errno != 0 || *end != '\0' || end == t.c_str() || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

bool CbrevPrefsDlg::ParseNumber(const std::string& text, double& value) {
  const std::string t = Trimmed(text);
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // strtod reads "inf" and "nan" without an error, so they need the separate finite test. "1e999"
  // is already caught through errno.
  if (errno != 0 || *end != '\0' || end == t.c_str() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

std::string CbrevPrefsDlg::FormatNumber(double value) {
  char buffer[64];
  // Fifteen significant digits show 0.1 as "0.1", where seventeen would show 0.10000000000000001.
  // Trailing zeros are dropped, so 50.0 becomes "50". A focal with more digits than that comes
  // back rounded when OK reads the field.
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

void CbrevPrefsDlg::LoadFromDocument(const CbrevDoc& doc) {
  rotate = doc.rotate ? 1 : 0;
  flip = doc.flip ? 1 : 0;
  defaultFocal = doc.defaultFocal;
  // Any type other than kSphere shows a clear box. Since Ok writes no type for a clear box, that
  // type survives opening and confirming the dialog.
  fullSphere = doc.projectType == CbrevDoc::kSphere ? 1 : 0;
  autoCrop = doc.autoCrop ? 1 : 0;
  highDefinitionHeight = doc.highDefinitionHeight;
  renderHeight = doc.renderHeight;
  highDefinition = doc.highDefinition ? 1 : 0;
  jpegQuality = doc.jpegQuality;
}

// Gives the members in the same form ReadControls returns, so the result can fill the controls or
// go straight into Ok.
CbrevPrefsDlg::Fields CbrevPrefsDlg::GetFields() const {
  Fields f;
  f.rotate = rotate != 0;
  f.flip = flip != 0;
  f.autoCrop = autoCrop != 0;
  f.fullSphere = fullSphere != 0;
  f.highDefinition = highDefinition != 0;
  f.focal = FormatNumber(defaultFocal);
  f.renderHeight = std::to_string(renderHeight);
  f.highDefinitionHeight = std::to_string(highDefinitionHeight);
  f.jpegQuality = std::to_string(jpegQuality);
  return f;
}

CtbString CbrevPrefsDlg::RefusalText(int message, int low, int high) {
  if (message == kIntegerMessage) return MessageText(message, "Please enter an integer.");
  if (message == kNumberMessage) return MessageText(message, "Please enter a number.");
  if (message == kRangeMessage) {
    std::string text = MessageText(message, "Please enter an integer between %1 and %2.").ToStdString();
    // Each mark is looked up by itself, so a translated message may have them in either order or
    // leave one out; only its first occurrence is replaced. With 1 and 100, "between %1 and %2"
    // becomes "between 1 and 100".
    for (const auto& [mark, number] : {std::pair<const char*, int>{"%1", low}, {"%2", high}}) {
      const size_t at = text.find(mark);
      if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
    }
    return CtbString(text);
  }
  // Reached with message 0, which Ok passes for a focal that is a number but not a valid one.
  return CtbString("Please enter a focal length greater than 0.");
}

// Records the field and its message for ConfirmFromControls, and returns false so that Ok can
// refuse and leave in one statement.
bool CbrevPrefsDlg::Refuse(int control, int message, int low, int high) {
  m_failedControl = control;
  m_failureText = RefusalText(message, low, high);
  return false;
}

bool CbrevPrefsDlg::Ok(const Fields& f, CbrevDoc& doc) {
  // Clears what an earlier refused attempt left behind; 0 stands for no failed control.
  m_failedControl = 0;
  m_failureText = CtbString();
  // Read in the dialog's order; nothing is kept unless every field passes.
  double focal = 0.0;
  int hdHeight = 0, height = 0, quality = 0;
  constexpr int kLowest = CbrevDoc::kMinimumRenderHeight, kHighest = CbrevDoc::kMaximumRenderHeight;
  if (!ParseNumber(f.focal, focal)) return Refuse(kFocalEdit, kNumberMessage);
  if (!CbrevDoc::IsValidFocal(focal)) return Refuse(kFocalEdit, 0);
  // The high definition height is read before the normal one, although its field stands lower. If
  // both are wrong, this is the one reported.
  if (!ParseInteger(f.highDefinitionHeight, hdHeight)) return Refuse(kHighDefinitionHeightEdit, kIntegerMessage);
  if (!CbrevDoc::IsValidRenderHeight(hdHeight)) return Refuse(kHighDefinitionHeightEdit, kRangeMessage, kLowest, kHighest);
  if (!ParseInteger(f.renderHeight, height)) return Refuse(kRenderHeightEdit, kIntegerMessage);
  if (!CbrevDoc::IsValidRenderHeight(height)) return Refuse(kRenderHeightEdit, kRangeMessage, kLowest, kHighest);
  if (!ParseInteger(f.jpegQuality, quality)) return Refuse(kJpegQualityEdit, kIntegerMessage);
  // A typed quality of 0 is refused, though the save page's slider can reach it.
  if (quality < 1 || !CbrevDoc::IsValidJpegQuality(quality)) return Refuse(kJpegQualityEdit, kRangeMessage, 1, 100);

  // No check follows this point, so members and document are updated together. A new check belongs
  // above, or a refusal would leave some values already changed.
  autoCrop = f.autoCrop;
  flip = f.flip;
  defaultFocal = focal;
  fullSphere = f.fullSphere;
  highDefinitionHeight = hdHeight;
  renderHeight = height;
  highDefinition = f.highDefinition;
  rotate = f.rotate;
  jpegQuality = quality;

  doc.SetDefaultFocal(defaultFocal);
  doc.SetHighDefinition(highDefinition != 0);
  doc.rotate = rotate != 0;
  doc.flip = flip != 0;
  doc.autoCrop = autoCrop != 0;
  doc.highDefinitionHeight = highDefinitionHeight;
  doc.renderHeight = renderHeight;
  doc.jpegQuality = jpegQuality;
  // Clearing the box leaves the project type as it is.
  if (fullSphere) doc.projectType = CbrevDoc::kSphere;
  return true;
}

// ---- The window ----

CbrevPrefsDlg::CbrevPrefsDlg() = default;

CbrevPrefsDlg::~CbrevPrefsDlg() {
  // Ending here destroys a window that is still open and enables its owner again.
  if (m_host) End();
}

CtwWidget* CbrevPrefsDlg::GetPanel() const {
  // Null before Begin and after End, so callers have to test the result.
  return m_host ? dynamic_cast<CtwWidget*>(m_host->GetWidget()) : nullptr;
}

bool CbrevPrefsDlg::Begin(CbrevDoc& doc) {
  // A dialog that is still open is closed first and its result dropped. This has to come before
  // m_doc is set, because End clears m_doc.
  if (m_host) End();
  m_doc = &doc;
  LoadFromDocument(doc);
  // Asked for before the dialog's window is created, since afterwards the active window could be
  // the dialog itself.
  plat::Window* owner = plat::WindowSystem::Current().GetActiveWindow();
  m_host = std::make_unique<PrefsHost>(new PrefsPanel(*this), owner);
  if (m_host->Create(CtbString(kCaption)) != 1) {
    m_host.reset();
    return false;
  }
  // Waits until Create has succeeded, because the controls are found as children of the panel and
  // are made in its OnCreate.
  FillControls();
  // The first control of the tab order takes the focus.
  if (CtwWidget* panel = GetPanel()) {
    if (CtwWidget* first = panel->GetChild(kRotateCheck)) first->SetFocusIfEnabled();
  }
  return true;
}

int CbrevPrefsDlg::End() {
  if (!m_host) return kResultCancel;
  // Read while the host still exists. Any result but kIdOk, including that of a dialog nobody has
  // ended, counts as Cancel.
  const int result = m_host->GetModalResult() == CtkDialog::kIdOk ? kResultOk : kResultCancel;
  plat::WindowSystem& system = plat::WindowSystem::Current();
  if (m_host->GetWindow()) {
    // Not run through its loop: the dialog gives its owner back as its loop would have.
    plat::Window* owner = m_host->GetWindow()->GetOwner();
    m_host->DestroyWindow();
    // The owner was fetched before the window was destroyed, and is checked again here in case it
    // went away with it.
    if (owner && system.IsWindow(owner)) owner->Enable(true);
  }
  m_host.reset();
  m_doc = nullptr;
  return result;
}

int CbrevPrefsDlg::DoModal() {
  // Without a document Begin is not called, so both failures give -1 and no window is left to end.
  if (!g_pDocument || !Begin(*g_pDocument)) return -1;
  // The hook sees controls that are already filled and may work them, but it must not call End,
  // because m_host is used right after it returns.
  if (m_shownHook) m_shownHook(*this);
  m_host->DoModal();
  return End();
}

void CbrevPrefsDlg::FillControls() {
  CtwWidget* panel = GetPanel();
  if (!panel) return;
  const Fields f = GetFields();
  const std::pair<int, bool> checks[] = {{kRotateCheck, f.rotate},
                                         {kFlipCheck, f.flip},
                                         {kAutoCropCheck, f.autoCrop},
                                         {kFullSphereCheck, f.fullSphere},
                                         {kHighDefinitionCheck, f.highDefinition}};
  for (const auto& [id, on] : checks) {
    // A child that is absent or of another type is skipped, so an id missing from the table does
    // no harm here.
    if (auto* check = dynamic_cast<CtwCheckBox*>(panel->GetChild(id))) check->SetState(on ? 1 : 0);
  }
  // The entries point into f, which therefore has to stay alive until the loop below is done.
  const std::pair<int, const std::string*> edits[] = {{kFocalEdit, &f.focal},
                                                      {kRenderHeightEdit, &f.renderHeight},
                                                      {kHighDefinitionHeightEdit, &f.highDefinitionHeight},
                                                      {kJpegQualityEdit, &f.jpegQuality}};
  for (const auto& [id, text] : edits) {
    if (auto* edit = dynamic_cast<CtwEdit*>(panel->GetChild(id))) edit->SetText(CtbString(*text));
  }
}

CbrevPrefsDlg::Fields CbrevPrefsDlg::ReadControls() const {
  Fields f;
  CtwWidget* panel = GetPanel();
  // Without a panel the texts stay empty, and Ok refuses an empty focal, so such a result cannot
  // reach the document.
  if (!panel) return f;
  auto checked = [&](int id) {
    auto* check = dynamic_cast<CtwCheckBox*>(panel->GetChild(id));
    return check && check->GetState() != 0;
  };
  auto text = [&](int id) {
    auto* edit = dynamic_cast<CtwEdit*>(panel->GetChild(id));
    // A missing edit reads as empty text, which the parsers refuse, and not as 0.
    return edit ? edit->GetText().ToStdString() : std::string();
  };
  f.rotate = checked(kRotateCheck);
  f.flip = checked(kFlipCheck);
  f.autoCrop = checked(kAutoCropCheck);
  f.fullSphere = checked(kFullSphereCheck);
  f.highDefinition = checked(kHighDefinitionCheck);
  f.focal = text(kFocalEdit);
  f.renderHeight = text(kRenderHeightEdit);
  f.highDefinitionHeight = text(kHighDefinitionHeightEdit);
  f.jpegQuality = text(kJpegQualityEdit);
  return f;
}

bool CbrevPrefsDlg::ConfirmFromControls() {
  if (!m_host || !m_doc) return false;
  if (Ok(ReadControls(), *m_doc)) {
    // Only ends the dialog and leaves m_host in place, because the caller may be a control's key
    // handler still running inside it. End releases it later.
    m_host->EndDialog(CtkDialog::kIdOk);
    return true;
  }
  // The message as a framework box (exclamation, OK), then the field to mend.
  CtxMessagePrompter().Prompt(m_failureText, 1, 0, 1, -1);
  // The field is focused only once the prompt has returned, so the message box cannot take the
  // focus away again.
  CtwWidget* panel = GetPanel();
  CtwWidget* control = panel ? panel->GetChild(m_failedControl) : nullptr;
  if (control && control->GetWindow()) {
    // With the whole text selected, the next typing replaces the refused value.
    if (auto* edit = dynamic_cast<CtwEdit*>(control)) edit->SelectAll();
    control->SetFocusIfEnabled();
  }
  return false;
}
