/*
 * Wraps one string into lines and paints them in a view that scrolls over them. A new text, font,
 * margin, gap or size leads to Relayout, which measures the text, sets the line height and gives
 * the view its height. The lines themselves are not kept: Relayout and Draw both run WrapText,
 * which takes them afresh from WrapLines.
 */
#include "widgets/CtwExtendedStatic.h"

#include <algorithm>

#include "ui/ClfLookAndFeel.h"
#include "ui/Ctb2DDraw.h"
#include "ui/CtbToolEvent.h"
#include "widgets/CtwScrollBar.h"

namespace {
// Sunken frame, vertical bar, small bars, read-only look.
enum : int { kExtendedStyle = 0x4A10 };
// Look colours: text and background.
enum : int { kTextColor = 14, kBackColor = 12 };

// Answers -1 for a start past the end too, so WrapLines may search from b + 1 without a check of
// its own.
int Find(const std::u16string& text, char16_t unit, int from) {
  if (from < 0 || from >= static_cast<int>(text.size())) return -1;
  const size_t at = text.find(unit, static_cast<size_t>(from));
  return at == std::u16string::npos ? -1 : static_cast<int>(at);
}
}  // namespace

CtwExtendedStatic::CtwExtendedStatic() { ModifyStyle(0, kExtendedStyle); }

CtwExtendedStatic::~CtwExtendedStatic() = default;

void CtwExtendedStatic::SetFont(CtbFont* font) {
  m_font = font;
  Relayout(true);
}

void CtwExtendedStatic::SetMargin(int pixels) {
  m_margin = pixels;
  Relayout(true);
}

void CtwExtendedStatic::SetLineGap(int pixels) {
  m_lineGap = pixels;
  Relayout(true);
}

// Does not lay out again, unlike the setters above: Relayout calls this itself with the measured
// height, and a call back would never end.
void CtwExtendedStatic::SetLineHeight(int pixels) {
  m_lineHeight = pixels;
  if (CtwScrollBar* bar = GetScrollBar(0)) bar->SetLineStep(pixels);
}

void CtwExtendedStatic::AppendText(const CtbString& text) {
  CtbString name = m_name;
  name += text;
  SetName(name);
}

void CtwExtendedStatic::SetName(const CtbString& name) {
  m_name = name;
  Relayout(true);
}

void CtwExtendedStatic::SelectFont(Ctb2DDraw& draw) {
  if (m_font) {
    draw.SetFont(*m_font);
  } else {
    CtwStaticString::SelectFont(draw);
  }
}

// s is the start of the line being built and b the last space it could break at; b equal to s
// means there is none yet. With a measure of one per letter and width 7, "one two three" moves b
// to 3 and then 7, finds all 13 units too wide, emits "one two", sets s to 8 and then emits
// "three".
std::vector<CtbString> CtwExtendedStatic::WrapLines(const CtbString& source, int width,
                                                    const std::function<int(const CtbString&)>& measure) {
  std::u16string text = source.Units();
  std::replace(text.begin(), text.end(), u'\r', u'\n');
  const int n = static_cast<int>(text.size());
  const auto piece = [&](int from, int to) { return CtbString(text.substr(from, to - from)); };
  std::vector<CtbString> lines;
  int s = 0, b = 0;
  while (s < n) {
    const int space = Find(text, u' ', b + 1);
    const int feed = Find(text, u'\n', b);
    if (feed != -1 && (space == -1 || feed < space)) {
      if (feed >= s) {
        lines.push_back(piece(s, feed));
        s = feed + 1;
        b = s;
      } else {
        b = feed + 1;
      }
      continue;
    }
    // No space is left: the rest goes out whole if it fits or has no break. Otherwise it is split
    // at b, and b = n makes the next turn emit the remainder.
    if (space == -1) {
      if (measure(piece(s, n)) <= width || b <= s) {
        lines.push_back(piece(s, n));
        s = n + 1;
      } else {
        lines.push_back(piece(s, b));
        s = b + 1;
        b = n;
      }
      continue;
    }
    // The word just reached no longer fits, so the line ends at the space before it. Without b >
    // s, a first word that is too wide would give an empty line.
    if (b > s && measure(piece(s, space)) > width) {
      lines.push_back(piece(s, b));
      s = b + 1;
    }
    b = space;
  }
  return lines;
}

CtbSize CtwExtendedStatic::WrapText(Ctb2DDraw& draw, const CtbRect& box, bool paint) {
  ClfLookAndFeel& look = ClfLookAndFeel::Get();
  const auto measure = [&](const CtbString& piece) {
    CtbSize size(0, 0);
    look.GetTextSize(size, draw, piece);
    return size.cx;
  };
  const std::vector<CtbString> lines = WrapLines(m_name, box.Width(), measure);
  const int pitch = m_lineHeight + m_lineGap;
  if (paint) {
    const CtbColor color = m_textColor ? *m_textColor : look.GetLookColor(kTextColor);
    const int state = GetDrawState();
    for (const CtbString& line : lines) {
      look.DrawStaticText(draw, box, line, state, GetPicture(), GetAlignment(), color);
      draw.OffsetOrigin(0, pitch);
    }
    // Undoes the loop's offsets: three lines at pitch 18 moved the origin by 54.
    draw.OffsetOrigin(0, -pitch * static_cast<int>(lines.size()));
  }
  // No gap follows the last line: three lines of 16 with a gap of 2 give 3 * 18 - 2 = 52.
  const int height = static_cast<int>(lines.size()) * pitch - m_lineGap;
  return CtbSize(box.Width(), std::max(box.Height(), height));
}

void CtwExtendedStatic::Relayout(bool invalidate) {
  if (!GetWindow()) return;
  Ctx2DDraw* draw = BeginWindowDraw();
  if (!draw) return;
  SelectFont(*draw);
  CtbSize text(0, 0);
  ClfLookAndFeel::Get().GetTextSize(text, *draw, m_name);
  // Must come before WrapText, which takes its pitch from the line height.
  SetLineHeight(text.cy);
  CtbRect client;
  GetClientRect(client);
  const CtbRect box(client.left + m_margin, client.top + m_margin, client.right - m_margin, client.bottom - m_margin);
  const CtbSize size = WrapText(*draw, box, false);
  EndWindowDraw();
  SetViewSize(size.cx, size.cy + 2 * m_margin);
  if (invalidate) Redraw(nullptr);
}

void CtwExtendedStatic::OnPaintPrepare() {
  m_draw.SetBackgroundColor(m_backColor ? *m_backColor : ClfLookAndFeel::Get().GetLookColor(kBackColor));
}

void CtwExtendedStatic::Draw(Ctb2DDraw& draw) {
  SelectFont(draw);
  // A static laid out while hidden (on a page not shown yet) could not measure its text then.
  if (m_lineHeight < 0) {
    CtbSize text(0, 0);
    ClfLookAndFeel::Get().GetTextSize(text, draw, m_name);
    SetLineHeight(text.cy);
  }
  CtbRect client;
  GetClientRect(client);
  const CtbRect line(client.left + m_margin, client.top + m_margin, client.right - m_margin,
                     client.top + m_margin + m_lineHeight + m_lineGap);
  draw.OffsetOrigin(m_margin, 0);
  WrapText(draw, line, true);
  draw.OffsetOrigin(-m_margin, 0);
}

void CtwExtendedStatic::OnCreate() {
  CtwStaticString::OnCreate();
  // SetLineHeight passes over a missing bar, so a height set before there was one is handed on
  // here.
  if (CtwScrollBar* bar = GetScrollBar(0); bar && m_lineHeight > 0) bar->SetLineStep(m_lineHeight);
}

void CtwExtendedStatic::OnSize(int width, int height) {
  CtwStaticString::OnSize(width, height);
  Relayout(true);
}

void CtwExtendedStatic::OnMouseWheel(CtbToolEvent& event) {
  if (event.GetView() != static_cast<CtbView*>(this)) return;
  const CtbPoint now = GetScrollPosition();
  // A positive delta scrolls up: delta 1 with lines of 16 takes y from 40 to 24.
  ScrollTo(CtbPoint(now.x, now.y - event.GetWheelDelta() * m_lineHeight));
}
