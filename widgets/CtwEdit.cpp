#include "widgets/CtwEdit.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "kernel/CtbDataControl.h"
#include "platform/PlatClipboard.h"
#include "platform/PlatText.h"
#include "platform/WindowMessages.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/Ctb2DDraw.h"
#include "ui/CtbPen.h"
#include "ui/CtbToolEvent.h"
#include "ui/CtkCmdUI.h"
#include "ui/CtkMenu.h"
#include "widgets/CtwEditButton.h"

namespace {
// Key names of the tool events.
enum : int {
  kKeyBackspace = 1,
  kKeyDelete = 2,
  kKeyInsert = 3,
  kKeyEnter = 10,
  kKeyPageUp = 14,
  kKeyPageDown = 15,
  kKeyEnd = 16,
  kKeyHome = 17,
  kKeyLeft = 18,
  kKeyUp = 19,
  kKeyRight = 20,
  kKeyDown = 21,
  kKeyExecute = 23,
};
// Look colours: window background, button face.
enum : int { kWindowColor = 0, kFaceColor = 12 };
// Look sizes: the edit's height, normal and small.
enum : int { kEditHeight = 40, kSmallEditHeight = 41 };
// Style bit of the sunken frame every edit has.
enum : int { kFrameStyle1 = 0x10 };

// What typing refuses: control characters, DEL, and what is no character (a surrogate's code, a
// code beyond U+10FFFF).
bool IsRefused(char32_t c) { return c < 32 || c == 127 || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000); }

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u < 0xE000; }

// Whether a pair of units starts at `index`: one character beyond 16 bits.
bool IsPairAt(const std::u16string& units, size_t index) {
  return index + 1 < units.size() && IsHighSurrogate(units[index]) && IsLowSurrogate(units[index + 1]);
}

// The character boundary before and after the one at `index`: a pair is stepped over whole, so
// that the caret never stands between its units.
int PreviousBoundary(const std::u16string& units, int index) {
  if (index <= 0) return 0;
  return index >= 2 && IsPairAt(units, static_cast<size_t>(index - 2)) ? index - 2 : index - 1;
}
int NextBoundary(const std::u16string& units, int index) {
  const int length = static_cast<int>(units.size());
  if (index >= length) return length;
  return IsPairAt(units, static_cast<size_t>(index)) ? index + 2 : index + 1;
}

// What of a pasted text a field keeps, and whether the room stopped it: the next character kept
// would not have fitted. A text that stopped short of that may give more when more of it is read.
struct Fitted {
  std::u16string kept;
  bool full = false;
};

Fitted FitIntoRoom(const std::u16string& text, long long room) {
  Fitted fitted;
  fitted.full = room <= 0;
  std::u16string& kept = fitted.kept;
  for (size_t i = 0; i < text.size() && !fitted.full; ++i) {
    const char16_t c = text[i];
    const bool becomesSpace = c == u'\r' || c == u'\n' || c == u'\t';
    // A pair of units is one character, kept whole or not at all; either unit on its own is no
    // character and is left out, as typing leaves it out.
    const size_t units = IsPairAt(text, i) ? 2 : 1;
    if (units == 1 && !becomesSpace && IsRefused(c)) continue;
    if (static_cast<long long>(kept.size() + units) > room) {
      fitted.full = true;
      break;
    }
    if (becomesSpace) {
      // CR LF is one break.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      kept += u' ';
    } else {
      kept.append(text, i, units);
      i += units - 1;
    }
    fitted.full = static_cast<long long>(kept.size()) >= room;
  }
  return fitted;
}

// The text of the user's narrow encoding in clipboard data, up to its first zero or the end of the
// data, whichever comes first.
bool NarrowToUnits(const std::vector<uint8_t>& bytes, std::u16string& units) {
  std::string narrow(bytes.begin(), bytes.end());
  narrow.resize(std::min(narrow.size(), narrow.find('\0')));
  return plat::UserNarrowToUtf16(narrow.c_str(), units);
}
}  // namespace

CtwEdit::CtwEdit() {
  SetTabStop(true);
  RegisterCommands();
}

CtwEdit::~CtwEdit() = default;

// ---- Numeric interface ----

CtwEditButton* CtwEdit::CreateSpinButton() { return new CtwEditButton(); }

void CtwEdit::OnTextChanged() {
  if (m_options & kImmediateCommit) UpdateValue();
}

void CtwEdit::SetRange(double minimum, double maximum) {
  m_minimum = minimum;
  m_maximum = maximum;
}

void CtwEdit::ClampValue(double& value) const {
  if (!HasRange()) return;
  if (value < m_minimum) value = m_minimum;
  if (value > m_maximum) value = m_maximum;
}

void CtwEdit::SetReadOnly(bool readOnly) {
  ModifyStyle(readOnly ? 0 : kCtwReadOnlyLook, readOnly ? kCtwReadOnlyLook : 0);
  if (m_spin) m_spin->Show(!readOnly);
}

void CtwEdit::SetImmediateCommit(bool on) { m_options = on ? (m_options | kImmediateCommit) : (m_options & ~kImmediateCommit); }

void CtwEdit::SetMaxLength(int length) { m_maxLength = std::clamp(length, 0, kMaxLength); }

void CtwEdit::StepUp() { SetNumericValue(GetNumericValue() + m_step); }
void CtwEdit::StepDown() { SetNumericValue(GetNumericValue() - m_step); }

// ---- Text, caret and selection ----

void CtwEdit::SetText(const CtbString& text) {
  if (text == m_name) return;
  m_name = text;
  m_prefixValid = false;
  m_anchor = m_end = 0;
  m_caret = m_name.GetLength();
  UpdateScrollExtent();
  EnsureCaretVisible();
  if (GetWindow()) Redraw(nullptr);
}

void CtwEdit::SetSelection(int anchor, int end) {
  const int length = m_name.GetLength();
  m_anchor = std::clamp(anchor, 0, length);
  m_end = std::clamp(end, 0, length);
  m_caret = m_end;
  EnsureCaretVisible();
  RedrawNow();
}

bool CtwEdit::SelectAll() {
  m_anchor = 0;
  m_end = m_caret = m_name.GetLength();
  EnsureCaretVisible();
  RedrawNow();
  return true;
}

void CtwEdit::CollapseSelection() {
  m_anchor = m_end = 0;
  EnsureCaretVisible();
  RedrawNow();
}

bool CtwEdit::DeleteSelection() {
  if (!HasSelection()) return false;
  const int from = std::min(m_anchor, m_end), to = std::max(m_anchor, m_end);
  ReplaceUnits(from, to - from, std::u16string());
  m_anchor = m_end = 0;
  m_caret = from;
  OnTextChanged();
  UpdateScrollExtent();
  RedrawNow();
  return true;
}

void CtwEdit::MoveHome() {
  m_caret = 0;
  m_anchor = m_end = 0;
  SetScrollPos(kAxisHorizontal, 0, false);
  RedrawNow();
}

void CtwEdit::MoveEnd() {
  m_caret = m_name.GetLength();
  m_anchor = m_end = 0;
  EnsureCaretVisible();
  RedrawNow();
}

void CtwEdit::MoveLeft() {
  if (m_caret > 0) {
    m_caret = PreviousBoundary(m_name.Units(), m_caret);
  } else if (!HasSelection()) {
    return;
  }
  m_anchor = m_end = 0;
  EnsureCaretVisible();
  RedrawNow();
}

void CtwEdit::MoveRight() {
  if (m_caret < m_name.GetLength()) {
    m_caret = NextBoundary(m_name.Units(), m_caret);
  } else if (!HasSelection()) {
    return;
  }
  m_anchor = m_end = 0;
  EnsureCaretVisible();
  RedrawNow();
}

void CtwEdit::DeleteBack() {
  if (IsReadOnly() || DeleteSelection()) return;
  if (m_caret <= 0) return;
  const int from = PreviousBoundary(m_name.Units(), m_caret);
  ReplaceUnits(from, m_caret - from, std::u16string());
  m_caret = from;
  OnTextChanged();
  UpdateScrollExtent();
  EnsureCaretVisible();
  RedrawNow();
}

void CtwEdit::DeleteForward() {
  if (IsReadOnly() || DeleteSelection()) return;
  if (m_caret >= m_name.GetLength()) return;
  ReplaceUnits(m_caret, NextBoundary(m_name.Units(), m_caret) - m_caret, std::u16string());
  OnTextChanged();
  UpdateScrollExtent();
  RedrawNow();
}

void CtwEdit::Cut() {
  if (IsReadOnly()) return;
  Copy();
  DeleteSelection();
}

void CtwEdit::Copy() {
  if (!HasSelection()) return;
  const int from = std::min(m_anchor, m_end), to = std::max(m_anchor, m_end);
  const std::u16string selected = m_name.Units().substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
  if (!plat::OpenClipboard(GetWindow())) return;
  plat::EmptyClipboard();
  std::string narrow;
  if (plat::Utf16ToUserNarrow(selected, narrow)) {
    plat::SetClipboardData(plat::kClipboardText, narrow.c_str(), narrow.size() + 1);
  } else {
    // The user's encoding cannot hold the text: it goes as UTF-16, so nothing of it is lost.
    std::vector<uint8_t> bytes;
    for (char16_t u : selected) {
      bytes.push_back(static_cast<uint8_t>(u & 0xFF));
      bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    plat::SetClipboardData(plat::kClipboardUnicodeText, bytes.data(), bytes.size());
  }
  plat::CloseClipboard();
}

void CtwEdit::Paste() {
  if (IsReadOnly()) return;
  const int selected = std::abs(m_end - m_anchor);
  const long long room = static_cast<long long>(m_maxLength) - (m_name.GetLength() - selected);
  if (room <= 0) return;
  if (!plat::OpenClipboard(GetWindow())) return;
  std::u16string fitting;
  if (plat::IsClipboardFormatAvailable(plat::kClipboardText) ||
      plat::IsClipboardFormatAvailable(plat::kClipboardOemText)) {
    // The clipboard may hold far more than the field takes: only as much as fills the room is
    // read. A line break of two units makes one character, so twice the room's units fill it
    // unless characters are left out; then, when the text goes on, one more read, as far as the
    // clipboard's limit, decides (a text that leaves out everything is read through once, not
    // again and again). Every read stays within that limit, however large the field's.
    const size_t twiceTheRoom = static_cast<size_t>(std::min<long long>(
        2 * room, static_cast<long long>(plat::kClipboardTextLimit)));
    for (size_t asked = twiceTheRoom;; asked = plat::kClipboardTextLimit) {
      std::vector<uint8_t> bytes;
      bool cut = false;
      std::u16string units;
      // A read that fails (the owner went, or the user gave up waiting for it) pastes nothing.
      if (!plat::GetClipboardText(plat::kClipboardText, asked, bytes, cut) || !NarrowToUnits(bytes, units)) {
        fitting.clear();
        break;
      }
      Fitted fitted = FitIntoRoom(units, room);
      fitting = std::move(fitted.kept);
      if (!cut || fitted.full || asked >= plat::kClipboardTextLimit) break;
    }
  }
  plat::CloseClipboard();
  if (fitting.empty()) return;
  DeleteSelection();
  InsertAtCaret(fitting);
}

std::u16string CtwEdit::FitInsertion(const std::u16string& text, long long room) {
  return FitIntoRoom(text, room).kept;
}

void CtwEdit::InsertAtCaret(const std::u16string& inserted) {
  ReplaceUnits(m_caret, 0, inserted);
  m_caret += static_cast<int>(inserted.size());
  OnTextChanged();
  UpdateScrollExtent();
  EnsureCaretVisible();
  RedrawNow();
}

// ---- Measuring ----

void CtwEdit::ReplaceUnits(int from, int count, const std::u16string& inserted) {
  std::u16string units = m_name.Units();
  // Surrogate pairs measure as one character: a change next to one is measured again whole.
  auto nextToPair = [&](const std::u16string& text, size_t at) {
    return (at > 0 && at <= text.size() && IsHighSurrogate(text[at - 1])) ||
           (at < text.size() && IsLowSurrogate(text[at]));
  };
  Ctx2DDraw* draw = m_prefixValid ? BeginWindowDraw() : nullptr;
  bool follows = false;
  if (draw) {
    SelectFont(*draw);
    follows = MeasureText(*draw) && !nextToPair(units, static_cast<size_t>(from)) &&
              !nextToPair(units, static_cast<size_t>(from + count));
  }
  units.replace(static_cast<size_t>(from), static_cast<size_t>(count), inserted);
  const size_t end = static_cast<size_t>(from) + inserted.size();
  for (char16_t u : inserted) follows = follows && !IsHighSurrogate(u) && !IsLowSurrogate(u);
  follows = follows && !nextToPair(units, static_cast<size_t>(from)) && !nextToPair(units, end);
  if (follows) {
    // The widths before the change stay; those after it move by the width it made.
    std::vector<int> tail(m_prefix.begin() + from + count + 1, m_prefix.end());
    const int removed = m_prefix[from + count] - m_prefix[from];
    m_prefix.resize(static_cast<size_t>(from) + 1);
    int width = m_prefix.back();
    for (size_t i = 0; i < inserted.size(); ++i) {
      width += UnitWidth(*draw, inserted, i);
      m_prefix.push_back(width);
    }
    const int shift = width - m_prefix[from] - removed;
    for (int w : tail) m_prefix.push_back(w + shift);
  } else {
    m_prefixValid = false;
  }
  if (draw) EndWindowDraw();
  m_name = CtbString(units);
}

int CtwEdit::UnitWidth(Ctb2DDraw& draw, const std::u16string& units, size_t index) {
  const char16_t u = units[index];
  CtbSize size(0, 0);
  if (IsHighSurrogate(u) && index + 1 < units.size() && IsLowSurrogate(units[index + 1])) {
    ClfLookAndFeel::Get().GetTextSize(size, draw, CtbString(units.substr(index, 2)));
    return size.cx;
  }
  if (IsLowSurrogate(u) && index > 0 && IsHighSurrogate(units[index - 1])) return 0;
  const auto known = m_unitWidths.find(u);
  if (known != m_unitWidths.end()) return known->second;
  ClfLookAndFeel::Get().GetTextSize(size, draw, CtbString(std::u16string(1, u)));
  m_unitWidths.emplace(u, size.cx);
  return size.cx;
}

bool CtwEdit::MeasureText(Ctb2DDraw& draw) {
  // Widths hold for one font: the widget's (small or not) under one look.
  const void* look = ClfLookAndFeel::GetCurrent();
  const bool small = HasStyle(kCtwSmall);
  if (look != m_measuredLook || small != m_measuredSmall) {
    m_unitWidths.clear();
    m_prefixValid = false;
    m_measuredLook = look;
    m_measuredSmall = small;
  }
  if (!look) return false;
  if (m_prefixValid) return true;
  const std::u16string& units = m_name.Units();
  m_prefix.assign(1, 0);
  m_prefix.reserve(units.size() + 1);
  int width = 0;
  for (size_t i = 0; i < units.size(); ++i) {
    width += UnitWidth(draw, units, i);
    m_prefix.push_back(width);
  }
  m_prefixValid = true;
  return true;
}

int CtwEdit::PrefixWidth(Ctb2DDraw& draw, int count) {
  count = std::clamp(count, 0, m_name.GetLength());
  if (MeasureText(draw)) return m_prefix[static_cast<size_t>(count)];
  CtbSize size(0, 0);
  ClfLookAndFeel::Get().GetTextSize(size, draw, m_name.Left(count));
  return size.cx;
}

std::pair<int, int> CtwEdit::VisibleUnits(const CtbRect& visible) {
  // Characters are drawn from visible.left + inset + their prefix's width, moved left by the
  // scroll position. A glyph may reach a little beyond its advance: a margin of the field's
  // height is drawn on either side.
  const int margin = std::max(visible.Height(), 1) * 2;
  const long long lo = static_cast<long long>(GetScrollPosition().x) - m_textInset - margin;
  const long long hi = static_cast<long long>(GetScrollPosition().x) + visible.Width() - m_textInset + margin;
  const auto first = std::upper_bound(m_prefix.begin(), m_prefix.end(), lo, [](long long v, int w) { return v < w; });
  const auto last = std::lower_bound(m_prefix.begin(), m_prefix.end(), hi, [](int w, long long v) { return w < v; });
  const int length = m_name.GetLength();
  const int begin = std::clamp(static_cast<int>(first - m_prefix.begin()) - 1, 0, length);
  const int end = std::clamp(static_cast<int>(last - m_prefix.begin()), begin, length);
  return {begin, end};
}

int CtwEdit::HitTest(Ctb2DDraw& draw, int x) {
  const int target = x - GetFrameWidth() - m_textInset;
  const int length = m_name.GetLength();
  if (length == 0) return 0;
  SelectFont(draw);
  int lo = 0, hi = length, mid = length / 2;
  while (lo < mid) {
    if (target > PrefixWidth(draw, mid)) lo = mid;
    else hi = mid;
    mid = (lo + hi) / 2;
  }
  int index = mid;
  if (mid < length) {
    const int w1 = PrefixWidth(draw, mid), w2 = PrefixWidth(draw, mid + 1);
    if (target > (w1 + w2) / 2) index = mid + 1;
  }
  // The place between a pair's units is no boundary; it measures as the pair's end, and goes there.
  if (index > 0 && IsPairAt(m_name.Units(), static_cast<size_t>(index - 1))) ++index;
  return index;
}

int CtwEdit::GetCaretX(Ctb2DDraw& draw, int index) {
  SelectFont(draw);
  // Every look places the boundary one pixel after the width of the characters before it; the
  // kept widths give it without measuring the text again.
  if (index > 0 && MeasureText(draw)) return PrefixWidth(draw, index) + 1;
  return ClfLookAndFeel::Get().GetTextPosition(draw, m_name, m_textInset, index);
}

void CtwEdit::UpdateScrollExtent() {
  Ctx2DDraw* draw = BeginWindowDraw();
  if (!draw) return;
  SelectFont(*draw);
  const int width = PrefixWidth(*draw, m_name.GetLength());
  EndWindowDraw();
  SetViewSize(m_textInset + width + 1, 0);
}

void CtwEdit::EnsureCaretVisible() {
  Ctx2DDraw* draw = BeginWindowDraw();
  if (!draw) return;
  const int x = GetCaretX(*draw, m_caret);
  EndWindowDraw();
  CtbRect visible;
  GetVisibleRect(visible);
  visible = ClientToContentRect(this, visible);
  const int position = GetScrollPosition().x;
  if (x < visible.left) SetScrollPos(kAxisHorizontal, position + x - visible.left, false);
  else if (x > visible.right) SetScrollPos(kAxisHorizontal, position + x - visible.right + 1, false);
}

// ---- Drawing ----

void CtwEdit::OnPaintPrepare() {
  const bool plain = !IsReadOnly() && (GetDrawState() & kCtwStateEnabled);
  m_draw.SetBackgroundColor(ClfLookAndFeel::Get().GetLookColor(plain ? kWindowColor : kFaceColor));
}

void CtwEdit::Draw(Ctb2DDraw& draw) {
  CtbRect visible;
  GetVisibleRect(visible);
  SelectFont(draw);
  if (!MeasureText(draw)) {
    ClfLookAndFeel::Get().DrawEditText(draw, visible, m_name, m_textInset, GetDrawState(), m_anchor, m_end, 0);
  } else {
    // Only the characters in view are handed to the look, placed where they stand in the whole
    // text; the selection is counted from the first of them.
    const auto [first, end] = VisibleUnits(visible);
    CtbRect place = visible;
    place.left += m_prefix[static_cast<size_t>(first)];
    place.right += m_prefix[static_cast<size_t>(first)];
    ClfLookAndFeel::Get().DrawEditText(draw, place, m_name.Mid(first, end - first), m_textInset, GetDrawState(),
                                       m_anchor - first, m_end - first, 0);
  }
  if (m_selfRedraw) DrawCaret(draw);
}

void CtwEdit::RedrawNow() {
  if (!GetWindow()) return;
  m_selfRedraw = true;
  Redraw(nullptr);
  m_selfRedraw = false;
}

void CtwEdit::DrawCaret(Ctb2DDraw& draw) {
  CtbRect visible;
  GetVisibleRect(visible);
  const int x = GetCaretX(draw, m_caret);
  const CtbPen previousPen = draw.GetPen();
  draw.SetPen(CtbPen(0, 1, draw.GetBackgroundColor()));
  const int previous = draw.SetDrawMode(Ctb2DDraw::kXor);
  draw.MoveTo(x, visible.top + 1);
  draw.LineTo(x, visible.bottom - 2);
  draw.SetDrawMode(previous);
  draw.SetPen(previousPen);
}

void CtwEdit::OnTimer(int id) {
  if (id != kBlinkTimer) return;
  if (!(GetDrawState() & kCtwStateFocused) || !IsWindowVisible() || !(GetDrawState() & kCtwStateEnabled)) return;
  OnPaintPrepare();
  Ctx2DDraw* draw = BeginWindowDraw();
  if (!draw) return;
  // As a paint does: inside the frame, clipped to the text's rectangle.
  draw->SetBaseOffset(GetFrameWidth());
  draw->SetOrigin(0, 0);
  CtbRect visible;
  GetVisibleRect(visible);
  draw->SetClipRegion(CtbRegion(ClientToContentRect(this, visible), CtbRegion::kRectangle));
  DrawCaret(*draw);
  draw->SetClipRegion(CtbRegion());
  draw->SetBaseOffset(0);
  draw->SetOrigin(0, 0);
  EndWindowDraw();
}

// ---- Creation and layout ----

bool CtwEdit::Create(int style, plat::Window* parent, const CtbString& name, const CtbRect& rect, int id) {
  ModifyStyle(0, kFrameStyle1);
  return CtwWidget::Create(style, parent, name, rect, id);
}

void CtwEdit::AdjustSize() {
  const int height = ClfLookAndFeel::GetMetric(HasStyle(kCtwSmall) ? kSmallEditHeight : kEditHeight);
  SetSize(GetClientSize().cx, height, true);
}

void CtwEdit::GetVisibleRect(CtbRect& rect) {
  CtwWidget::GetVisibleRect(rect);
  if (!m_spin) return;
  CtbRect button, base = rect;
  ClfLookAndFeel::Get().GetEditButtonRect(button, base, GetDrawState());
  rect.right -= button.Width();
}

void CtwEdit::OnCreate() {
  CtwWidget::OnCreate();
  if (CtwEditButton* spin = CreateSpinButton()) {
    m_spin = spin;
    if (!spin->Create(IsReadOnly() ? kCtwTabChild : kCtwTabChild | kCtwVisible, this, CtbString(), CtbRect(),
                      kSpinButtonId) &&
        GetChild(kSpinButtonId) != spin) {
      delete spin;
      m_spin = nullptr;
    }
  }
  SetTimer(kBlinkTimer, kBlinkMs);
  UpdateScrollExtent();
}

void CtwEdit::OnSize(int width, int height) {
  CtwWidget::OnSize(width, height);
  if (!m_spin) return;
  CtbRect base, button;
  CtwWidget::GetVisibleRect(base);
  ClfLookAndFeel::Get().GetEditButtonRect(button, base, GetDrawState());
  m_spin->SetWindowRect(button, false);
}

void CtwEdit::OnDestroyWindow() {
  KillTimer(kBlinkTimer);
  CtwWidget::OnDestroyWindow();
}

// ---- Focus and value ----

void CtwEdit::OnLostFocus(CtbPane* next) {
  UpdateValue();
  CtwWidget::OnLostFocus(next);
}

void CtwEdit::ShowValue() {
  const CtbDataControl* c = GetDataControl();
  if (!c) return;
  if (c->GetRequest() & 0x10) SetReadOnly(c->GetBool());
  m_value = CtbString();
  if (!c->IsUnanswered()) ReadValue();
  if (c->HasRange()) {
    if (c->HasInt()) {
      int32_t minimum = 0, maximum = 0;
      if (c->GetIntRange(minimum, maximum)) SetRange(minimum, maximum);
    }
    if (c->HasDouble()) {
      double minimum = 0, maximum = 0;
      if (c->GetRealRange(minimum, maximum)) SetRange(minimum, maximum);
    }
  }
  SetText(m_value);
}

bool CtwEdit::FillValue() {
  if (IsReadOnly() || m_name == m_value) return false;
  m_value = m_name;
  WriteValue();
  return true;
}

// ---- Commands ----

void CtwEdit::RegisterCommands() {
  for (int id : {kCmdCut, kCmdCopy, kCmdPaste, kCmdDelete, kCmdSelectAll}) AddCommand(id, id);
}

bool CtwEdit::OnExecuteCommand(int id, int) {
  switch (id) {
    case kCmdDelete:
      DeleteForward();
      return true;
    case kCmdCopy:
      Copy();
      return true;
    case kCmdCut:
      Cut();
      return true;
    case kCmdPaste:
      Paste();
      return true;
    case kCmdSelectAll:
      SelectAll();
      return true;
    default:
      return false;
  }
}

bool CtwEdit::OnUpdateCommand(int id, int) {
  switch (id) {
    case kCmdDelete:
    case kCmdCut:
      CommandEnable(!IsReadOnly() && HasSelection());
      return true;
    case kCmdCopy:
      CommandEnable(HasSelection());
      return true;
    case kCmdPaste: {
      bool available = false;
      if (!IsReadOnly() && plat::OpenClipboard(GetWindow())) {
        available = plat::IsClipboardFormatAvailable(plat::kClipboardText) ||
                    plat::IsClipboardFormatAvailable(plat::kClipboardOemText);
        plat::CloseClipboard();
      }
      CommandEnable(available);
      return true;
    }
    case kCmdSelectAll:
      CommandEnable(true);
      return true;
    default:
      return false;
  }
}

intptr_t CtwEdit::OnUnhandledMessage(unsigned message, plat::WParam wParam, plat::LParam lParam) {
  // A command of the context menu chosen while the edit's window owns it.
  if (message == plat::kWmCommand) {
    OnCmdMsg(static_cast<int>(wParam & 0xFFFF), kCommand, nullptr, nullptr);
    return 0;
  }
  // The context menu about to show: its items enabled as the commands' updates say.
  if (message == plat::kWmInitMenu && wParam != 0) {
    CtkMenu& menu = *reinterpret_cast<CtkMenu*>(wParam);
    for (int i = 0; i < menu.GetItemCount(); ++i) {
      const int id = menu.GetCommandId(i);
      if (id == CtkMenu::kSeparator || id == CtkMenu::kSubMenu) continue;
      CtkCmdUI state(id);
      if (OnCmdMsg(id, kUpdateCommandUI, &state, nullptr)) menu.Enable(i, state.IsEnabled());
    }
    return 0;
  }
  return CtwWidget::OnUnhandledMessage(message, wParam, lParam);
}

// ---- The tool ----

int CtwEdit::GetCursorId(CtbToolEvent& event) {
  const uint32_t m = event.GetModifiers();
  if (IsScrolled() && (m & CtbToolEvent::kAlt) && (m & CtbToolEvent::kLeft)) return kDragCursor;
  CtbRect text;
  CtwWidget::GetVisibleRect(text);
  const int frame = GetFrameWidth();
  text = CtbRect(text.left + frame, text.top + frame, text.right - frame, text.bottom - frame);
  const CtbPoint p = event.GetPoint();
  if (p.x >= text.left && p.x < text.right && p.y >= text.top && p.y < text.bottom) return kIBeamCursor;
  return -1;
}

void CtwEdit::OnButtonDown(CtbToolEvent& event) {
  const CtbPoint at = ClientToContent(event.GetPoint());
  Ctx2DDraw* draw = BeginWindowDraw();
  if (!draw) return;
  const int index = HitTest(*draw, at.x);
  EndWindowDraw();
  m_pressPosition = m_caret = index;
  CollapseSelection();
}

void CtwEdit::OnMouseDrag(CtbToolEvent& event) {
  const uint32_t m = event.GetModifiers();
  if (m & CtbToolEvent::kAlt) {
    CtwWidget::OnMouseDrag(event);
    return;
  }
  if (!(m & CtbToolEvent::kLeft)) return;
  const CtbPoint at = ClientToContent(event.GetPoint());
  Ctx2DDraw* draw = BeginWindowDraw();
  if (!draw) return;
  const int index = HitTest(*draw, at.x);
  EndWindowDraw();
  m_caret = index;
  SetSelection(m_pressPosition, m_caret);
}

void CtwEdit::OnKeyDown(CtbToolEvent& event) {
  const uint32_t m = event.GetModifiers();
  const int length = m_name.GetLength();
  if (m & CtbToolEvent::kShift) {
    if (event.MatchesKeyName(kKeyHome)) {
      SetSelection(HasSelection() ? m_anchor : m_caret, 0);
    } else if (event.MatchesKeyName(kKeyEnd)) {
      SetSelection(HasSelection() ? m_anchor : m_caret, length);
    } else if (event.MatchesKeyName(kKeyLeft) || event.MatchesKeyName(kKeyUp)) {
      if (!HasSelection()) m_anchor = m_end = m_caret;
      SetSelection(m_anchor, PreviousBoundary(m_name.Units(), m_end));
    } else if (event.MatchesKeyName(kKeyRight) || event.MatchesKeyName(kKeyDown)) {
      if (!HasSelection()) m_anchor = m_end = m_caret;
      SetSelection(m_anchor, NextBoundary(m_name.Units(), m_end));
    } else if (event.MatchesKeyName(kKeyDelete)) {
      Cut();
    } else if (event.MatchesKeyName(kKeyInsert)) {
      Paste();
    }
    return;
  }
  if (event.MatchesKeyName(kKeyEnter) || event.MatchesKeyName(kKeyExecute)) {
    UpdateValue();
    SelectAll();
  } else if (event.MatchesKeyName(kKeyBackspace)) {
    DeleteBack();
  } else if (event.MatchesKeyName(kKeyDelete)) {
    DeleteForward();
  } else if (event.MatchesKeyName(kKeyHome)) {
    MoveHome();
  } else if (event.MatchesKeyName(kKeyEnd)) {
    MoveEnd();
  } else if (event.MatchesKeyName(kKeyLeft)) {
    MoveLeft();
  } else if (event.MatchesKeyName(kKeyRight)) {
    MoveRight();
  } else if (event.MatchesKeyName(kKeyUp)) {
    if (IsReadOnly()) return;
    StepUp();
    UpdateValue();
  } else if (event.MatchesKeyName(kKeyDown)) {
    if (IsReadOnly()) return;
    StepDown();
    UpdateValue();
  } else if (event.MatchesKeyName(kKeyPageUp)) {
    if (IsReadOnly() || !HasRange()) return;
    SetNumericValue(m_maximum);
    UpdateValue();
  } else if (event.MatchesKeyName(kKeyPageDown)) {
    if (IsReadOnly() || !HasRange()) return;
    SetNumericValue(m_minimum);
    UpdateValue();
  } else if (m & CtbToolEvent::kCtrl) {
    if (event.MatchesChar('a', false)) SelectAll();
    else if (event.MatchesChar('x', false)) Cut();
    else if (event.MatchesChar('c', false)) Copy();
    else if (event.MatchesChar('v', false)) Paste();
  }
}

void CtwEdit::OnChar(CtbToolEvent& event) {
  const int code = event.GetKeyCode();
  if (IsReadOnly() || code < 0 || IsRefused(static_cast<char32_t>(code))) return;
  // A character beyond 16 bits is kept as its pair of units, and needs room for both.
  std::u16string typed;
  plat::AppendUtf16(static_cast<char32_t>(code), typed);
  const int selected = std::abs(m_end - m_anchor);
  if (m_name.GetLength() - selected + static_cast<int>(typed.size()) > m_maxLength) return;
  DeleteSelection();
  InsertAtCaret(typed);
}

// ---- The two kinds ----

void CtwEditString::ReadValue() {
  const CtbDataControl* c = GetDataControl();
  m_value = c && c->HasString() ? c->GetString() : CtbString();
}

void CtwEditString::WriteValue() {
  if (CtbDataControl* c = GetDataControl()) c->SetString(m_value);
}

void CtwEditInteger::SetNumericValue(double value) {
  ClampValue(value);
  // Through 64 bits, of which the low 32 are kept; what 64 bits cannot hold counts as 0.
  const bool fits = value > -9.2e18 && value < 9.2e18;
  const int64_t wide = fits ? static_cast<int64_t>(value) : 0;
  const auto whole = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
  CtbString text;
  text.FormatInt(whole);
  SetText(text);
}

double CtwEditInteger::GetNumericValue() { return plat::ParseIntInCLocale(m_name.ToStdString().c_str()); }

void CtwEditInteger::ReadValue() {
  const CtbDataControl* c = GetDataControl();
  m_value = CtbString();
  if (c && c->HasInt()) m_value.FormatInt(c->GetInt());
}

void CtwEditInteger::WriteValue() {
  if (CtbDataControl* c = GetDataControl()) c->SetInt(plat::ParseIntInCLocale(m_value.ToStdString().c_str()));
}
