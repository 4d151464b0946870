#pragma once
// The thumbnail strip's selection tool. A press on a picture selects it (Ctrl toggles it when
// toggling is enabled), a press on empty space starts a rubber band, and with moving enabled the
// selected pictures follow the pointer once it has moved more than 2.5 pixels, outlined until the
// release puts them there. A plain click on a selected picture changes nothing until the release,
// which makes it the only selection.
//
// The tool's owner decides which presses reach it and says whether Ctrl was held at the press
// (SetCtrlAtPress) just before handing a press on. The rubber band is drawn over the repainted
// strip, like the outlines.
#include <map>
#include <vector>

#include "core/CtbRect.h"
#include "ui/CtbToolRectTracker.h"

class CtbImageStrip;
class CtbKernel;
class CtbSubKernel;

class CtbImageStripToolSelect : public CtbToolRectTracker {
 public:
  // Moves of the pointer up to this distance after a press are not a drag.
  static constexpr double kDragThreshold = 2.5;

  CtbImageStripToolSelect(bool moveEnabled, bool toggleEnabled);

  void OnButtonDown(CtbToolEvent& event) override;
  void OnMouseDrag(CtbToolEvent& event) override;
  void OnButtonUp(CtbToolEvent& event) override;
  void Draw2D(Ctb2DDraw& draw) override;

  virtual void BeginDrag() { m_dragging = true; }
  virtual void CancelDrag();
  virtual bool IsRubberBand() { return m_rubberBand; }
  virtual CtbRect GetTrackedRect() { return GetRect(); }
  // The sub-kernel that holds the selection.
  virtual CtbSubKernel* GetKernel() = 0;
  // While locked no press changes the selection.
  virtual bool IsLocked() { return false; }

  void SetCtrlAtPress(bool ctrl) { m_ctrlAtPress = ctrl; }
  bool IsDragging() const { return m_dragging; }
  bool HasChanged() const { return m_changed; }
  // The places of the dragged pictures (zoomed strip coordinates), by shot id.
  const std::map<int, CtbRect>& GetOutlines() const { return m_outlines; }

 protected:
  static CtbImageStrip* StripOf(CtbView* view);

 private:
  CtbKernel* GetMainKernel();
  void StartRubberBand(CtbToolEvent& event, CtbImageStrip& strip, bool ctrl);
  // The shots selected now, most recently added first.
  std::vector<int> GetSelectedShots();

  std::map<int, CtbRect> m_outlines;
  bool m_moveEnabled;
  bool m_toggleEnabled;
  bool m_ctrlAtPress = false;
  bool m_dragging = false;
  bool m_changed = false;
  bool m_rubberBand = false;
};
