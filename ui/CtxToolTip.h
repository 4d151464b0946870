#pragma once
// A tooltip: a small window with a text that shows when the mouse rests over a tool window (a
// pane's window) for half a second, below the cursor, and goes when the mouse leaves that window.
// It goes as well when the user turns away from it (a press, Escape, a window opening over its
// owner, which takes the activation, or the owner moving), and shows again only once the mouse
// has moved and rested anew; the same turn before it shows (a quick click on a tool) ends its wait
// alike. It never shows over a window that a modal window keeps from input.
// Where it fits in the window of the pane's top level it stays inside it (moved left of the right
// edge, above the cursor without room below), and the display shows it as part of that window.
// It belongs to the pane that created it and watches the cursor on the platform clock.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "core/CtbString.h"
#include "platform/Window.h"

class CtbPane;

class CtxToolTip : public plat::WindowHandler {
 public:
  enum : int { kInitialDelay = 500, kPollInterval = 100, kPollTimer = 1 };

  CtxToolTip() = default;
  ~CtxToolTip() override;
  CtxToolTip(const CtxToolTip&) = delete;
  CtxToolTip& operator=(const CtxToolTip&) = delete;

  // Creates the (hidden) tooltip window for the pane; false when the pane has no window.
  bool Create(CtbPane* pane);
  // Adds the pane's window as a tool with the text; false for a null text or without a tooltip
  // window.
  bool AddTool(CtbPane* pane, const char* text);
  // Adds the pane's window as a tool whose text depends on where the mouse rests in it (a list's
  // rows): `textAt` is asked with that point in the window's client coordinates, and an empty text
  // shows no tip. A tip shown goes when the mouse moves onto another text. False without a function
  // or a tooltip window.
  bool AddTool(CtbPane* pane, std::function<std::string(plat::GdiPoint)> textAt);
  // The message text of the id; false when the id has none.
  bool AddToolFromMessage(CtbPane* pane, int messageId);
  // The text of the tooltip's own pane.
  void SetText(const CtbString& text);
  void SetTextFromMessage(int messageId);
  void RemoveTool(CtbPane* pane);
  // Removes the own pane's tool.
  void Remove();

  CtbPane* GetPane() const { return m_pane; }
  plat::Window* GetWindow() const { return m_window; }
  bool IsShown() const { return m_window && m_window->IsVisible(); }
  // The text being shown; empty when hidden.
  const std::string& GetShownText() const { return m_shownText; }

  intptr_t OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) override;

 private:
  static plat::Window* WindowOf(CtbPane* pane);
  void Poll();
  // Takes where the mouse is now as where it rests, the rest starting now unless it was there.
  void RestHere();
  void ShowText(const std::string& text, plat::GdiPoint cursor);
  void Hide();
  // The text of a tool window at a point of the screen; false when the window is no tool.
  bool TextAt(plat::Window* tool, plat::GdiPoint cursor, std::string& text) const;

  CtbPane* m_pane = nullptr;
  plat::Window* m_window = nullptr;
  std::map<plat::Window*, std::string> m_tools;
  std::map<plat::Window*, std::function<std::string(plat::GdiPoint)>> m_textsAt;
  // Where the mouse rests, and since when.
  plat::Window* m_restWindow = nullptr;
  plat::GdiPoint m_restPoint{0, 0};
  int64_t m_restSince = 0;
  // The user turned away from the tip while the mouse rested where it still rests.
  bool m_sentAway = false;
  std::string m_shownText;
};
