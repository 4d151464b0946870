#pragma once
// The strip along one side of a frame that docked control bars sit in. Bars are kept in a list in
// which a null entry breaks the row; laying out places each visible bar after the one before,
// overlapping it by the doubled border width, and wraps to a new row when the bar would not fit.
// A control bar marked full-row always starts a row of its own (unless a break stands before it
// already). Rows overlap by the doubled border height.
//
// Only the top and bottom sides are laid out across; a frame docks its bars there.
#include <vector>

#include "core/CtbRect.h"
#include "core/CtbSize.h"
#include "platform/Window.h"

class CtkControlBar;

class CtkDockBar : public plat::WindowHandler {
 public:
  CtkDockBar() = default;
  ~CtkDockBar() override;
  CtkDockBar(const CtkDockBar&) = delete;
  CtkDockBar& operator=(const CtkDockBar&) = delete;

  // Twice the system's border width and height: how much neighbouring bars and rows overlap.
  static int BorderOverlapX();
  static int BorderOverlapY();

  // The strip's window in the frame; its bar style side (top or bottom alignment).
  bool Create(plat::Window* frame, unsigned alignment);
  void DestroyWindow();
  plat::Window* GetWindow() const { return m_window; }
  unsigned GetAlignment() const { return m_alignment; }

  // Adds a bar at the end of the last row, or in a new row.
  void AddBar(CtkControlBar* bar, bool newRow);
  void RemoveBar(CtkControlBar* bar);
  // The list with its row breaks (null).
  const std::vector<CtkControlBar*>& GetBars() const { return m_bars; }
  void SetBars(std::vector<CtkControlBar*> bars) { m_bars = std::move(bars); }

  // Places the visible bars for a width (in the strip's coordinates) and answers the strip's size:
  // the width given when stretching, else that of the widest row; the height of the rows.
  CtbSize CalcFixedLayout(int width, bool stretch);
  // Where the last layout put each bar, by its place in the list (empty for breaks and hidden bars).
  const std::vector<CtbRect>& GetPlaces() const { return m_places; }

  intptr_t OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) override;

 private:
  void Erase();

  plat::Window* m_window = nullptr;
  unsigned m_alignment = 0;
  std::vector<CtkControlBar*> m_bars;
  std::vector<CtbRect> m_places;
};
