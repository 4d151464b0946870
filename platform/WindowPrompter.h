#pragma once
// The message box drawn by the window layer itself: a top-level window with the prompt's icon, its
// text (one line per line feed) and its buttons, shown modally until the user answers. It works on
// any back end: on X11 it is a real window; tests drive it on the headless back end by injecting
// input.
//
// It opens centred over the window that was active when it was asked for (the window that asks),
// kept on the screen, and has one size only.
//
// Keys: Return and Space answer the focused button (the default one at first), Tab and the arrows
// move the focus, Escape answers Cancel when the box has one (OK in a box with only OK). The
// window manager's close answers what changes nothing: Cancel when the box has one, else No (OK in
// a box with only OK). When no more input can come, the default button answers. A dialog beneath
// the box that ends (the wizard quit) ends the box with the close box's answer (Abort in a box
// that has neither Cancel nor No).
#include <functional>
#include <string>
#include <vector>

#include "platform/GdiDC.h"
#include "platform/PlatMessagePrompter.h"

namespace plat {

class WindowPrompter : public MessagePrompter {
 public:
  // Button size, the gap between buttons and the margins around everything.
  static constexpr int kButtonWidth = 75;
  static constexpr int kButtonHeight = 23;
  static constexpr int kButtonGap = 6;
  static constexpr int kMargin = 12;
  static constexpr int kIconSize = 32;

  // Where the parts of a box go, in its client coordinates.
  struct Layout {
    GdiBox icon;  // empty without an icon
    GdiBox text;
    std::vector<GdiBox> buttons;
    int width = 0;
    int height = 0;
  };
  static Layout Measure(const std::string& text, int icon, int buttons);
  // The caption of button `index` of a button set, mnemonic included ("&Yes").
  static std::string ButtonCaption(int buttons, int index);

  // The title of every box (the application's name), asked for each time a box is shown.
  void SetTitleSource(std::function<std::string()> source) { m_title = std::move(source); }
  std::string GetTitle() const { return m_title ? m_title() : std::string(); }

  int Prompt(const char* text, int icon, int buttons, int defaultButton, int helpContext) override;

 private:
  std::function<std::string()> m_title;
};

}  // namespace plat
