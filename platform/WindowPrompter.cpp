/*
 * Shows a modal message box by running a nested message loop until the box has an answer or the
 * loop can deliver no more input. Prompt measures the box, disables the other windows, creates the
 * box's window and dispatches messages; Box turns those messages into focus changes, repaints and
 * finally an answer, which the loop tests after each dispatch. Measuring and painting use the same
 * line splitting, font and layout, so what is drawn fits the window. The windows disabled at the
 * start are enabled again before activation and focus go back.
 */
#include "platform/WindowPrompter.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

#include "platform/GdiFont.h"
#include "platform/GdiResources.h"
#include "platform/ModalLoop.h"
#include "platform/Window.h"

namespace plat {

namespace {

// The result has at least one entry: empty text gives one empty line, and "a\n" gives "a" and an
// empty line that still takes up height.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Drops each ampersand, so "&Yes" becomes "Yes".
std::string WithoutMnemonic(const std::string& caption) {
  std::string out;
  for (char c : caption) {
    if (c != '&') out += c;
  }
  return out;
}

// Shared by Measure and Paint; with different fonts the measured widths would not match the drawn
// text.
std::shared_ptr<const GdiFont> BoxFont() { return GdiFont::Create(GetStockFont(GdiStockFont::kDefaultGui)); }

// The right and bottom edges lie outside, so a box from 12 to 87 covers x = 12 to 86.
bool Inside(const GdiBox& b, GdiPoint p) { return p.x >= b.left && p.x < b.right && p.y >= b.top && p.y < b.bottom; }

// The shown box: paints itself and turns input into an answer.
class Box : public WindowHandler {
 public:
  // Measures with the same arguments as Prompt, so the hit areas and the window's size come from
  // equal layouts.
  Box(const std::string& text, int icon, int buttons, int focus)
      : m_lines(Lines(text)), m_icon(icon), m_buttons(buttons), m_focus(focus),
        m_layout(WindowPrompter::Measure(text, icon, buttons)) {}

  intptr_t OnMessage(Window& window, unsigned message, WParam wParam, LParam lParam) override {
    // The words are signed: a pointer left of or above the client area gives negative coordinates,
    // which hit no button. Only the mouse-button cases use the point.
    const GdiPoint p{LowWord(static_cast<uintptr_t>(lParam)), HighWord(static_cast<uintptr_t>(lParam))};
    switch (message) {
      case kWmPaint:
        Paint(window);
        return 0;
      case kWmLButtonDown:
        m_pressed = ButtonAt(p);
        if (m_pressed >= 0) {
          m_focus = m_pressed;
          // With the capture held, a release outside the window still belongs to this press.
          WindowSystem::Current().SetCapture(&window);
          window.Invalidate();
        }
        return 0;
      case kWmLButtonUp:
        WindowSystem::Current().ReleaseCapture();
        // Press and release must hit the same button; sliding off before letting go answers
        // nothing. The test has to come before m_pressed is cleared.
        if (m_pressed >= 0 && ButtonAt(p) == m_pressed) Answer(m_pressed);
        m_pressed = -1;
        window.Invalidate();
        return 0;
      case kWmKeyDown:
        OnKey(window, static_cast<int>(wParam));
        return 0;
      case kWmClose:
        Close();
        return 0;
      default:
        return WindowSystem::Current().DefWindowProc(&window, message, wParam, lParam);
    }
  }

  bool Answered() const { return m_answer != kPromptAnswerNone; }
  // Ends an unanswered box as its user's cancel: the close box's answer, Abort where the buttons
  // offer neither Cancel nor No.
  void Cancel() {
    if (Answered()) return;
    Close();
    // Close finds nothing in a set such as Abort, Retry, Ignore, so Abort is tried last.
    if (!Answered()) AnswerWithFirstOf({kPromptAnswerAbort});
  }
  int GetAnswer() const { return m_answer; }

 private:
  int ButtonAt(GdiPoint p) const {
    for (size_t i = 0; i < m_layout.buttons.size(); ++i) {
      if (Inside(m_layout.buttons[i], p)) return static_cast<int>(i);
    }
    return -1;
  }
  void Answer(int index) { m_answer = PromptButtonAnswer(m_buttons, index); }
  // Answers with the first of the wanted answers that a button gives; a box with one button
  // answers with it. Nothing happens when no button gives one.
  void AnswerWithFirstOf(std::initializer_list<int> wanted) {
    const int count = PromptButtonCount(m_buttons);
    // The wanted answers form the outer loop, so their order decides and not that of the buttons:
    // with Yes, No, Cancel, Close picks Cancel although No comes earlier.
    for (int answer : wanted) {
      for (int i = 0; i < count; ++i) {
        if (PromptButtonAnswer(m_buttons, i) == answer) return Answer(i);
      }
    }
    if (count == 1) Answer(0);
  }
  // Escape cancels.
  void Escape() { AnswerWithFirstOf({kPromptAnswerCancel}); }
  // The window's close box gives the answer that changes nothing: Cancel, else No.
  void Close() { AnswerWithFirstOf({kPromptAnswerCancel, kPromptAnswerNo}); }
  void OnKey(Window& window, int key) {
    const int count = PromptButtonCount(m_buttons);
    switch (key) {
      case kVkReturn:
      case kVkSpace:
        Answer(m_focus);
        break;
      case kVkEscape:
        Escape();
        break;
      case kVkTab:
      case kVkRight:
      case kVkDown:
        // Wraps at the end: with three buttons, focus 2 moves to 0.
        m_focus = (m_focus + 1) % count;
        window.Invalidate();
        break;
      case kVkLeft:
      case kVkUp:
        // Adding count first keeps the left operand from going negative: with three buttons, focus
        // 0 gives (0 + 3 - 1) % 3 = 2.
        m_focus = (m_focus + count - 1) % count;
        window.Invalidate();
        break;
      default:
        break;
    }
  }

  void PaintIcon(GdiDC& dc) {
    const GdiBox& r = m_layout.icon;
    // Measure leaves this box empty for an icon number outside its range, so the return also keeps
    // such a number from indexing the tables below. Their order must follow the icon numbers.
    if (r.right <= r.left) return;
    static const ColorRef kColors[4] = {MakeColorRef(200, 0, 0), MakeColorRef(230, 180, 0), MakeColorRef(0, 70, 200),
                                        MakeColorRef(0, 70, 200)};
    static const char kSymbols[4] = {'X', '!', 'i', '?'};
    dc.SelectBrush(GdiBrush::Solid(kColors[m_icon]));
    dc.SelectPen(GdiPen{GdiPen::kSolid, 1, kColors[m_icon]});
    dc.Ellipse(r.left, r.top, r.right, r.bottom);
    dc.SetTextColor(MakeColorRef(255, 255, 255));
    dc.SetBkMode(kBkTransparent);
    const GdiSize s = dc.GetTextExtent(&kSymbols[m_icon], 1);
    dc.TextOut((r.left + r.right - s.cx) / 2, (r.top + r.bottom - s.cy) / 2, &kSymbols[m_icon], 1);
  }

  void Paint(Window& window) {
    std::unique_ptr<GdiDC> dc = window.BeginPaint();
    if (!dc) return;
    const GdiBox c = window.GetClientRect();
    dc->SetBkColor(GetSysColor(kColorBtnFace));
    dc->FillOpaque(c.left, c.top, c.right, c.bottom);
    dc->SelectFont(BoxFont());
    PaintIcon(*dc);
    dc->SetBkMode(kBkTransparent);
    dc->SetTextColor(GetSysColor(kColorWindowText));
    // Same sample text as in Measure, so the lines end where the measured text box ends, above the
    // buttons.
    const int lineHeight = dc->GetTextExtent("Ag", 2).cy;
    for (size_t i = 0; i < m_lines.size(); ++i)
      dc->TextOut(m_layout.text.left, m_layout.text.top + static_cast<int>(i) * lineHeight, m_lines[i].c_str(),
                  static_cast<int>(m_lines[i].size()));
    for (size_t i = 0; i < m_layout.buttons.size(); ++i) {
      const GdiBox& b = m_layout.buttons[i];
      const bool focused = static_cast<int>(i) == m_focus;
      const bool pressed = static_cast<int>(i) == m_pressed;
      dc->SetBkColor(GetSysColor(focused ? kColorWindowFrame : kColorBtnShadow));
      dc->FillOpaque(b.left, b.top, b.right, b.bottom);
      // The border is what remains of the outer fill once the inner one is inset, by two pixels on
      // the focused button and one on the others.
      const int edge = focused ? 2 : 1;
      dc->SetBkColor(GetSysColor(pressed ? kColorBtnShadow : kColorBtnFace));
      dc->FillOpaque(b.left + edge, b.top + edge, b.right - edge, b.bottom - edge);
      // Stripped before measuring, so the centring counts only the letters that are drawn.
      const std::string caption = WithoutMnemonic(WindowPrompter::ButtonCaption(m_buttons, static_cast<int>(i)));
      const GdiSize s = dc->GetTextExtent(caption.c_str(), static_cast<int>(caption.size()));
      dc->SetTextColor(GetSysColor(kColorBtnText));
      dc->TextOut((b.left + b.right - s.cx) / 2, (b.top + b.bottom - s.cy) / 2, caption.c_str(),
                  static_cast<int>(caption.size()));
    }
  }

  std::vector<std::string> m_lines;
  int m_icon;
  int m_buttons;
  int m_focus;
  // Index of the button held down by the mouse, or -1 for none.
  int m_pressed = -1;
  int m_answer = kPromptAnswerNone;
  WindowPrompter::Layout m_layout;
};

}  // namespace

// Chosen by the button's answer rather than its position, so an answer has the same caption in
// each button set.
std::string WindowPrompter::ButtonCaption(int buttons, int index) {
  switch (PromptButtonAnswer(buttons, index)) {
    case kPromptAnswerOk:
      return "OK";
    case kPromptAnswerCancel:
      return "Cancel";
    case kPromptAnswerYes:
      return "&Yes";
    case kPromptAnswerNo:
      return "&No";
    case kPromptAnswerAbort:
      return "&Abort";
    case kPromptAnswerRetry:
      return "&Retry";
    case kPromptAnswerIgnore:
      return "&Ignore";
    default:
      return "";
  }
}

WindowPrompter::Layout WindowPrompter::Measure(const std::string& text, int icon, int buttons) {
  Layout layout;
  // Text is measured before any window exists, so a one-pixel bitmap serves as the drawing
  // surface.
  auto store = GdiBitmap::Create(1, 1);
  GdiDC dc(store.get());
  dc.SelectFont(BoxFont());
  const std::vector<std::string> lines = Lines(text);
  int textWidth = 0;
  for (const std::string& line : lines)
    textWidth = std::max(textWidth, dc.GetTextExtent(line.c_str(), static_cast<int>(line.size())).cx);
  const int textHeight = dc.GetTextExtent("Ag", 2).cy * static_cast<int>(lines.size());
  const bool hasIcon = icon >= kPromptIconStop && icon <= kPromptIconQuestion;
  int x = kMargin;
  if (hasIcon) {
    layout.icon = {kMargin, kMargin, kMargin + kIconSize, kMargin + kIconSize};
    // With an icon the text starts at 12 + 32 + 12 = 56, without one at 12.
    x += kIconSize + kMargin;
  }
  // A single line stands level with the icon's middle.
  const int textTop = hasIcon && textHeight < kIconSize ? kMargin + (kIconSize - textHeight) / 2 : kMargin;
  // For example, text 16 high beside an icon gets a top of 12 + (32 - 16) / 2 = 20.
  layout.text = {x, textTop, x + textWidth, textTop + textHeight};
  const int count = PromptButtonCount(buttons);
  // Three buttons take 3 * 75 + 2 * 6 = 237, which makes the box at least 261 wide.
  const int row = count * kButtonWidth + (count - 1) * kButtonGap;
  layout.width = std::max({layout.text.right + kMargin, row + 2 * kMargin, 200});
  // Buttons go below whichever reaches lower, text or icon. An icon with one short line ends at
  // 44, so the buttons start at 56 and the box is 56 + 23 + 12 = 91 high.
  const int top = std::max(layout.text.bottom, hasIcon ? layout.icon.bottom : 0) + kMargin;
  int left = (layout.width - row) / 2;
  for (int i = 0; i < count; ++i, left += kButtonWidth + kButtonGap)
    layout.buttons.push_back({left, top, left + kButtonWidth, top + kButtonHeight});
  layout.height = top + kButtonHeight + kMargin;
  return layout;
}

// Blocks the caller while still dispatching messages, so handlers of other windows can run, and
// even destroy windows, before it returns.
int WindowPrompter::Prompt(const char* text, int icon, int buttons, int defaultButton, int) {
  WindowSystem& system = WindowSystem::Current();
  // Return answers the default button, and a box that can get no answer gives the same.
  const int focus = DefaultPromptButton(buttons, defaultButton);
  // The box lives on this stack frame and is the window's handler, so the window has to be
  // destroyed before the function returns.
  Box box(text ? text : "", icon, buttons, focus);
  const Layout layout = Measure(text ? text : "", icon, buttons);
  Window* previousActive = system.GetActiveWindow();
  // Over the window that asks, where the user is looking.
  const GdiBox place = PlaceOver(previousActive, layout.width, layout.height);
  // Read before the box takes activation and focus, which would overwrite both.
  Window* previousFocus = system.GetFocus();
  Window* capture = system.GetCapture();
  // The box is modal: every other window of the program is kept from input while it shows.
  std::vector<Window*> disabled;
  for (Window* top : system.GetTopLevelWindows()) {
    // Only windows enabled now are recorded; one already disabled, say by an outer modal box,
    // stays disabled afterwards. The box's own window is created after this loop and so is not
    // caught by it.
    if (top->IsEnabled()) {
      top->Enable(false);
      disabled.push_back(top);
    }
  }
  if (capture) system.ReleaseCapture();
  // Laid out for one size: the window manager offers neither resizing nor maximising.
  Window* window = system.CreateOwnedWindow(&box, previousActive, place, kWindowVisible | kWindowFixedSize);
  // Stands when the window cannot be created or the loop ends without an answer.
  int answer = DefaultPromptAnswer(buttons, defaultButton);
  if (window) {
    window->SetText(GetTitle());
    system.SetActiveWindow(window);
    system.SetFocus(window);
    // A dialog beneath that ends (the wizard quit) ends the box, cancelled.
    const ModalLoop running(&box, [&box] { box.Cancel(); });
    WindowMessage message;
    while (!box.Answered()) {
      if (!system.GetMessage(message)) {
        // Taking the quit message cleared the pending quit, so it is posted again with its code;
        // otherwise the loop that called Prompt would not see it.
        if (message.message == kWmQuit) system.PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      system.DispatchMessage(message);
    }
    if (box.Answered()) answer = box.GetAnswer();
    system.DestroyWindow(window);
  }
  for (Window* top : disabled) {
    // Messages handled meanwhile may have destroyed a recorded window. IsWindow looks the pointer
    // up without dereferencing it, so it can be asked about a stale one.
    if (system.IsWindow(top)) top->Enable(true);
  }
  if (previousActive && system.IsWindow(previousActive)) system.SetActiveWindow(previousActive);
  // Comes after the activation, whose handlers may move the focus themselves.
  if (previousFocus && system.IsWindow(previousFocus)) system.SetFocus(previousFocus);
  return answer;
}

}  // namespace plat
