/*
 * Turns press, drag and release on the thumbnail strip into selection changes, a rubber band or a
 * move of the selected pictures. The press picks the mode and leaves it in flags for the later
 * events: m_rubberBand hands the rest of the gesture to the base tracker, and m_changed tells the
 * release that the press has already been dealt with. A drag only fills m_outlines, which Draw2D
 * paints; the thumbnails themselves move at the release. Both press and release reset this state,
 * so nothing carries over between gestures.
 */
#include "ui/CtbImageStripToolSelect.h"

#include <cmath>
#include <vector>

#include "kernel/CtbKernel.h"
#include "kernel/CtbSubKernel.h"
#include "platform/GdiResources.h"
#include "ui/Ctb2DDraw.h"
#include "ui/CtbImageStrip.h"
#include "ui/CtbPen.h"
#include "ui/CtbToolEvent.h"
#include "ui/CtbView.h"

CtbImageStripToolSelect::CtbImageStripToolSelect(bool moveEnabled, bool toggleEnabled)
    : m_moveEnabled(moveEnabled), m_toggleEnabled(toggleEnabled) {
  // The strip is painted again under the band and the outlines at every move.
  SetExclusiveOr(false);
  SetFlag3(true);
}

// The cast goes sideways between two unrelated bases, so it succeeds only for a view object that
// is also a strip; a null view or another kind of view gives null.
CtbImageStrip* CtbImageStripToolSelect::StripOf(CtbView* view) { return dynamic_cast<CtbImageStrip*>(view); }

CtbKernel* CtbImageStripToolSelect::GetMainKernel() {
  CtbSubKernel* kernel = GetKernel();
  return kernel ? kernel->GetMainKernel() : nullptr;
}

std::vector<int> CtbImageStripToolSelect::GetSelectedShots() {
  std::vector<int> ids;
  CtbKernel* kernel = GetMainKernel();
  if (!kernel) return ids;
  for (CtbDequeIterator<int> it = kernel->GetSelection(CtbImageStrip::kShotKind); !it.IsDone(); it.Next())
    ids.push_back(it.Current());
  return ids;
}

void CtbImageStripToolSelect::CancelDrag() {
  m_outlines.clear();
  m_dragging = false;
}

void CtbImageStripToolSelect::StartRubberBand(CtbToolEvent& event, CtbImageStrip& strip, bool ctrl) {
  m_rubberBand = true;
  m_dragging = true;
  strip.SetAdditiveRubberBand(ctrl);
  CtbToolRectTracker::OnButtonDown(event);
}

void CtbImageStripToolSelect::OnButtonDown(CtbToolEvent& event) {
  // Taken and reset before the early returns, so a Ctrl state counts for one press only, even one
  // that is ignored.
  const bool ctrl = m_ctrlAtPress;
  m_ctrlAtPress = false;
  m_dragging = false;
  m_changed = false;
  m_rubberBand = false;
  m_outlines.clear();
  CtbImageStrip* strip = StripOf(event.GetView());
  CtbKernel* kernel = GetMainKernel();
  if (!strip || !kernel || IsLocked()) return;
  std::vector<int> hits;
  const int hit = strip->HitStrip(event.GetPressPoint(), hits);
  if (hits.empty()) {
    if (m_toggleEnabled) {
      StartRubberBand(event, *strip, ctrl);
      return;
    }
    // With toggling off, Ctrl on empty space keeps the selection and falls through with hit 0.
    if (!ctrl) {
      kernel->ClearSelectionOfKind(CtbImageStrip::kShotKind);
      m_changed = true;
      event.GetView()->Redraw(nullptr);
      return;
    }
  }
  for (const int id : hits) {
    if (!kernel->IsSelected(id)) continue;
    // The first selected picture under the press decides.
    if (m_toggleEnabled && ctrl) {
      kernel->Deselect(id);
      m_changed = true;
      event.GetView()->Redraw(nullptr);
    }
    // Without a toggle m_changed stays false here: the whole selection survives for a possible
    // drag, and OnButtonUp reduces it to one picture if none happened.
    return;
  }
  if (m_toggleEnabled && ctrl) {
    if (hit != 0) kernel->ToggleSelection(hit);
    m_changed = true;
  } else if (m_moveEnabled) {
    if (hit != 0) kernel->SelectOnly(hit);
    m_changed = true;
  } else {
    StartRubberBand(event, *strip, ctrl);
    return;
  }
  event.GetView()->Redraw(nullptr);
}

void CtbImageStripToolSelect::OnMouseDrag(CtbToolEvent& event) {
  if (m_rubberBand) {
    CtbToolRectTracker::OnMouseDrag(event);
    return;
  }
  CtbImageStrip* strip = StripOf(event.GetView());
  if (!strip || !m_moveEnabled) return;
  const std::vector<int> selected = GetSelectedShots();
  if (selected.empty() || !strip->GetShot(selected.front())) return;
  const CtbPoint d = event.GetPoint() - event.GetPressPoint();
  const bool overStrip = StripOf(event.GetPaneView()) != nullptr;
  if (!m_dragging) {
    // The distance is measured from the press, not from the last event: an offset of (2, 1) is
    // about 2.24 and does not start a drag, (2, 2) is about 2.83 and does.
    if (std::hypot(d.x, d.y) > kDragThreshold && overStrip) BeginDrag();
    if (!m_dragging) return;
  }
  // Leaving the strip drops the outlines, so a release outside moves nothing; coming back starts
  // the drag again while the pointer is still beyond the threshold from the press.
  if (!overStrip) {
    CancelDrag();
    event.GetView()->Redraw(nullptr);
    return;
  }
  m_outlines.clear();
  for (const int id : selected) {
    CtbRect r;
    if (!strip->GetThumbnailRect(id, r)) continue;
    // Built from the unmoved rectangle plus the total offset, so repeated events do not add up:
    // left 100 with d.x 30 gives 130 each time.
    m_outlines[id] = CtbRect(r.left + d.x, r.top + d.y, r.right + d.x, r.bottom + d.y);
  }
  event.GetView()->Redraw(nullptr);
}

void CtbImageStripToolSelect::OnButtonUp(CtbToolEvent& event) {
  CtbImageStrip* strip = StripOf(event.GetView());
  if (m_rubberBand) {
    m_rubberBand = false;
    CtbToolRectTracker::OnButtonUp(event);
  } else if (strip && StripOf(event.GetPaneView())) {
    if (m_changed || m_dragging) {
      // Without a drag the map is empty and nothing moves.
      for (const auto& [id, outline] : m_outlines) strip->MoveThumbnail(id, outline);
      m_outlines.clear();
      event.GetView()->Redraw(nullptr);
    } else if (CtbKernel* kernel = GetMainKernel(); kernel && !IsLocked()) {
      std::vector<int> hits;
      const int hit = strip->HitStrip(event.GetPoint(), hits);
      if (hit == 0) kernel->ClearSelectionOfKind(CtbImageStrip::kShotKind);
      else if (!(event.GetModifiers() & CtbToolEvent::kCtrl)) kernel->SelectOnly(hit);
    }
  }
  m_outlines.clear();
  m_changed = false;
  m_dragging = false;
  m_rubberBand = false;
  if (CtbView* view = event.GetView()) view->Redraw(nullptr);
}

void CtbImageStripToolSelect::Draw2D(Ctb2DDraw& draw) {
  if (m_rubberBand) {
    CtbToolRectTracker::Draw2D(draw);
    return;
  }
  const plat::ColorRef c = plat::GetSysColor(plat::kColorHighlight);
  draw.SetPen(CtbPen(1, CtbColor(plat::RedOf(c), plat::GreenOf(c), plat::BlueOf(c))));
  for (const auto& [id, outline] : m_outlines) draw.FrameRect(outline);
}
