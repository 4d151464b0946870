#pragma once
// The one-line text edit of the widget library. The edited text is the widget's name; the edit
// keeps a caret (a character index) and a selection (anchor and moving end, empty when equal),
// handles the mouse, the keyboard, the clipboard and a context menu, scrolls its text
// horizontally, and blinks its caret every 500 ms while it has the focus. The caret is drawn by
// exclusive-or on the window's pixels: drawing it twice erases it, and a repaint the system asks
// for draws none (the next blink does), while the edit's own repaints after a change draw it.
//
// The value travels through the widget's binding: the value last read from or written to the data
// server is kept in text form, and the text is committed (sent only when it differs from that
// value) on Enter, on focus loss, on Up, Down, Page Up and Page Down, on every spin-button action
// and, with immediate commit, on every change.
//
// Typing refuses characters below 32, 127 and what is no character (a surrogate's code on its own,
// a code beyond U+10FFFF). A pasted text keeps the user's words: its line breaks (CR, LF or both)
// and tabs become spaces, as a line of one field cannot hold them, and the other characters typing
// refuses are left out. A character beyond 16 bits is held as its pair of units and is one
// character to the edit: typed or pasted, it goes in whole or not at all, and the caret, the
// selection keys, Backspace, Delete and a click step over it whole, so that no pair is split.
//
// A field holds no more units than its length limit (SetMaxLength; kDefaultMaxLength unless set;
// a character beyond 16 bits takes two): typing stops there and a paste keeps what fits (a long
// text is cut to it, never refused).
// A paste reads twice the room's units of the clipboard, which fill the room whatever its line
// breaks; only when left-out characters leave room unfilled and the text goes on does one more
// read, as far as the clipboard's text limit (kClipboardTextLimit), decide. A text set by the
// program or the data server is shown whole, also beyond the limit, so that a value is never cut
// by showing it.
//
// Painting and editing measure and draw only what is visible: the width of every prefix of the
// text is kept, measured character by character (a text's width is the sum of its characters'
// advances), and follows each change of the text.
//
// With a numeric range and a step, a numeric edit owns a spin button (child 1) at its right edge.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/CtkMessageFilter.h"
#include "widgets/CtwWidget.h"

class CtwEditButton;

class CtwEdit : public CtwWidget, public CtkOwnKeysWidget {
 public:
  // The commands of the edit and its context menu.
  enum : int { kCmdDelete = 57632, kCmdCopy = 57634, kCmdCut = 57635, kCmdPaste = 57637, kCmdSelectAll = 57642 };
  enum : int { kContextMenuId = 816, kBlinkTimer = 0, kBlinkMs = 500, kSpinButtonId = 1 };
  // The cursor over the text: the system I-beam.
  enum : int { kIBeamCursor = 1000002 };
  // The longest text: every position fits a 32-bit signed index.
  static constexpr int kMaxLength = 0x7FFFFFFF;
  // The limit of a field that sets none: a long name or a path.
  static constexpr int kDefaultMaxLength = 4096;
  // Room for any number a person types: sign, digits, point and exponent.
  static constexpr int kNumberMaxLength = 32;

  CtwEdit();
  ~CtwEdit() override;

  // ---- The numeric interface (the spin button works through it).
  virtual void SetNumericValue(double) {}
  virtual double GetNumericValue() { return 0.0; }
  // A new spin button, or null for none; made when the window is created.
  virtual CtwEditButton* CreateSpinButton();
  // Commits at once with immediate commit.
  virtual void OnTextChanged();

  // (-1, -1) is no range.
  void SetRange(double minimum, double maximum);
  bool HasRange() const { return !(m_minimum == -1.0 && m_maximum == -1.0); }
  double GetMinimum() const { return m_minimum; }
  double GetMaximum() const { return m_maximum; }
  // Limits the value to the range, when there is one.
  void ClampValue(double& value) const;
  double GetStep() const { return m_step; }
  double GetDragRate() const { return m_dragRate; }
  void SetStep(double step) { m_step = step; }
  void SetDragRate(double rate) { m_dragRate = rate; }
  // Style 0x4000; the spin button shows only while the edit is editable.
  void SetReadOnly(bool readOnly);
  bool IsReadOnly() const { return HasStyle(kCtwReadOnlyLook); }
  void SetImmediateCommit(bool on);
  // The most characters typing and pasting bring the text to (0 to kMaxLength).
  void SetMaxLength(int length);
  int GetMaxLength() const { return m_maxLength; }
  bool IsImmediateCommit() const { return (m_options & kImmediateCommit) != 0; }
  void StepUp();
  void StepDown();

  // ---- Text, caret and selection; each repaints at once unless said otherwise.
  const CtbString& GetText() const { return m_name; }
  // Replaces a different text: selection cleared, caret at the end, repainted without the caret.
  // Never commits.
  void SetText(const CtbString& text);
  void SetName(const CtbString& name) override { SetText(name); }
  // The value last exchanged with the data server.
  const CtbString& GetValue() const { return m_value; }
  int GetCaret() const { return m_caret; }
  int GetSelectionAnchor() const { return m_anchor; }
  int GetSelectionEnd() const { return m_end; }
  bool HasSelection() const { return m_anchor != m_end; }
  void SetSelection(int anchor, int end);
  // The whole text; also the widget's select-all hook (answers true).
  bool SelectAll() override;
  void CollapseSelection();
  // False when nothing is selected; never checks read-only.
  bool DeleteSelection();
  void MoveHome();
  void MoveEnd();
  void MoveLeft();
  void MoveRight();
  void DeleteBack();
  void DeleteForward();
  void Cut();
  void Copy();
  void Paste();

  // What of a pasted text goes into a one-line field where `room` units are left: each line break
  // (CR LF, CR or LF) and tab becomes a space, the other characters typing refuses (below 32, 127,
  // and a surrogate unit that is not part of a pair) are left out, and the text is cut where the
  // next character would not fit, a pair of units being kept whole or not at all.
  static std::u16string FitInsertion(const std::u16string& text, long long room);

  // ---- Measuring and drawing.
  using CtwWidget::HitTest;
  // The character boundary nearest to x (view coordinates); a tie goes left, and the place between
  // a pair's units is never one.
  int HitTest(Ctb2DDraw& draw, int x);
  // The x of the boundary before a character, in the text's coordinates.
  int GetCaretX(Ctb2DDraw& draw, int index);
  void UpdateScrollExtent();
  void EnsureCaretVisible();
  // Repaints the whole window at once, caret included.
  void RedrawNow();
  void DrawCaret(Ctb2DDraw& draw);
  int GetTextInset() const { return m_textInset; }
  CtwEditButton* GetSpinButton() const { return m_spin; }

  // ---- The widget.
  bool Create(int style, plat::Window* parent, const CtbString& name, const CtbRect& rect, int id) override;
  using CtwWidget::Create;
  // Keeps the width; 20 pixels high, 18 when small.
  void AdjustSize() override;
  bool HasInset() override { return true; }
  // The base rectangle less the spin button's width.
  void GetVisibleRect(CtbRect& rect) override;
  // Commits, then what every widget does.
  void OnLostFocus(CtbPane* next) override;
  void OnTimer(int id) override;
  void ShowValue() override;
  bool FillValue() override;
  void OnUnanswered() override { DeleteSelection(); }
  bool OnExecuteCommand(int dataId, int data) override;
  bool OnUpdateCommand(int dataId, int data) override;
  void RegisterCommands() override;
  intptr_t OnUnhandledMessage(unsigned message, plat::WParam wParam, plat::LParam lParam) override;

  // ---- The 2D area.
  void OnPaintPrepare() override;
  void Draw(Ctb2DDraw& draw) override;
  void OnCreate() override;
  void OnSize(int width, int height) override;
  void OnDestroyWindow() override;

  // ---- The tool.
  int GetCursorId(CtbToolEvent& event) override;
  int GetContextMenuId(CtbToolEvent&) override { return kContextMenuId; }
  void OnButtonDown(CtbToolEvent& event) override;
  void OnAutoRepeat(CtbToolEvent&) override {}
  void OnButtonUp(CtbToolEvent&) override {}
  void OnDoubleClick(CtbToolEvent&) override { SelectAll(); }
  void OnMouseMove(CtbToolEvent&) override {}
  void OnMouseDrag(CtbToolEvent& event) override;
  void OnKeyDown(CtbToolEvent& event) override;
  void OnKeyRepeat(CtbToolEvent& event) override { OnKeyDown(event); }
  // Escape is not the edit's: it cancels the dialog the edit sits in.
  bool TakesKey(int virtualKey) const override { return !IsCancelKey(virtualKey); }
  void OnChar(CtbToolEvent& event) override;
  void OnCharRepeat(CtbToolEvent& event) override { OnChar(event); }
  void Draw2D(Ctb2DDraw& draw) override { Draw(draw); }

 protected:
  // Fills the value from the current data control; empty when it has none of the edit's kind.
  virtual void ReadValue() = 0;
  // Puts the value into the current data control.
  virtual void WriteValue() = 0;

  CtbString m_value;

 private:
  enum : int { kImmediateCommit = 0x1 };
  // Inserts units at the caret and moves the caret behind them.
  void InsertAtCaret(const std::u16string& units);
  // Replaces `count` units from `from` by the inserted ones, keeping the prefix widths in step.
  void ReplaceUnits(int from, int count, const std::u16string& inserted);
  // The text's width up to a character, with the widget's font selected on the draw.
  int PrefixWidth(Ctb2DDraw& draw, int count);
  // Makes the prefix widths those of the current text and font; false when they cannot be had.
  bool MeasureText(Ctb2DDraw& draw);
  // The advance of the character that starts at a unit (0 for the second unit of a pair).
  int UnitWidth(Ctb2DDraw& draw, const std::u16string& units, size_t index);
  // The first and the end unit of the part of the text the visible rectangle shows.
  std::pair<int, int> VisibleUnits(const CtbRect& visible);

  double m_minimum = -1.0;
  double m_maximum = -1.0;
  double m_step = 1.0;
  double m_dragRate = 1.0;
  int m_textInset = 1;
  int m_caret = 0;
  int m_anchor = 0;
  int m_end = 0;
  bool m_selfRedraw = false;
  int m_pressPosition = 0;
  int m_options = 0;
  int m_maxLength = kDefaultMaxLength;
  CtwEditButton* m_spin = nullptr;
  // m_prefix[i] is the width of the first i units of the text, for the font and the look they
  // were measured with; empty until measured, and dropped when either changes.
  std::vector<int> m_prefix;
  bool m_prefixValid = false;
  const void* m_measuredLook = nullptr;
  bool m_measuredSmall = false;
  // The advance of each character measured so far with that font.
  std::unordered_map<char16_t, int> m_unitWidths;
};

// The edit of a text value; it never has a spin button.
class CtwEditString : public CtwEdit {
 public:
  CtwEditString() = default;
  ~CtwEditString() override = default;
  CtwEditButton* CreateSpinButton() override { return nullptr; }

 protected:
  void ReadValue() override;
  void WriteValue() override;
};

// The edit of an integer value, shown with "%d", with a spin button. A text that is no number
// commits as 0 and a typed value outside the range is committed as typed: the range applies where
// the value is set through the numeric interface (Up, Down, Page Up, Page Down, the spin button).
class CtwEditInteger : public CtwEdit {
 public:
  // Room for every 32-bit integer with its sign.
  static constexpr int kIntegerLength = 11;
  CtwEditInteger() { SetMaxLength(kIntegerLength); }
  ~CtwEditInteger() override = default;
  // Clamped to the range, truncated toward zero.
  void SetNumericValue(double value) override;
  // The text as a decimal integer: leading blanks and one sign, up to the first other character;
  // 0 without digits.
  double GetNumericValue() override;

 protected:
  void ReadValue() override;
  void WriteValue() override;
};
