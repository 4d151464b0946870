/*
 * Moves shots between strip and slots by way of the kernel's shot selection: a press or drag
 * selects, and the release reads the selection to learn what to place. Throughout, the event's
 * view is where the drag began and its pane view is what lies under the pointer. Strip events are
 * passed on to the inherited selection tool, while slot events are handled here.
 */
#include "app/views/CbrevToolSelect.h"

#include <vector>

#include "app/views/CbrevImageSlot.h"
#include "app/views/CbrevToolController.h"
#include "kernel/CtbKernel.h"
#include "ui/CtbImageStrip.h"
#include "ui/CtbToolEvent.h"
#include "ui/CtbView.h"

namespace {

CbrevImageSlot* SlotOf(CtbView* view) { return dynamic_cast<CbrevImageSlot*>(view); }

}  // namespace

CbrevToolSelect::CbrevToolSelect() : CtbImageStripToolSelect(true, true) {}

CtbSubKernel* CbrevToolSelect::GetKernel() { return GetAppKernel(); }

CtbKernel* CbrevToolSelect::GetAppKernel() {
  auto* controller = dynamic_cast<CbrevToolController*>(GetOwner());
  return controller ? controller->GetKernel() : nullptr;
}

bool CbrevToolSelect::IsInStrip(CtbToolEvent& event) { return StripOf(event.GetView()) != nullptr; }

bool CbrevToolSelect::IsOverThumbnail(CtbToolEvent& event) {
  CtbImageStrip* strip = StripOf(event.GetPaneView());
  if (strip == nullptr) return false;
  std::vector<int> hits;
  // The point is converted to the pane view's coordinates first, since that view may differ from
  // the one where the drag started.
  return strip->HitStrip(event.ToPaneView(event.GetPoint()), hits) != 0;
}

bool CbrevToolSelect::MatchEvent(CtbToolEvent& event) {
  return IsInStrip(event) || SlotOf(event.GetView()) != nullptr;
}

int CbrevToolSelect::GetCursorId(CtbToolEvent& event) {
  if (!m_moved) return -1;
  if (SlotOf(event.GetPaneView()) != nullptr) return kDropCursor;
  // A thumbnail is a drop place only for a drag from a slot; a strip thumbnail dragged over
  // another one has nowhere to go.
  if (IsOverThumbnail(event) && SlotOf(event.GetView()) != nullptr) return kDropCursor;
  return kNoDropCursor;
}

void CbrevToolSelect::OnButtonDown(CtbToolEvent& event) {
  m_moved = false;
  CtbKernel* kernel = GetAppKernel();
  if (CtbImageStrip* strip = StripOf(event.GetView())) {
    std::vector<int> hits;
    if (strip->HitStrip(event.GetPoint(), hits) != 0) {
      // The Ctrl state is stored before the inherited press handling runs.
      SetCtrlAtPress((event.GetModifiers() & CtbToolEvent::kCtrl) != 0);
      CtbImageStripToolSelect::OnButtonDown(event);
    } else if (kernel != nullptr) {
      kernel->ClearSelectionOfKind(CtbImageStrip::kShotKind);
      event.GetView()->Redraw(nullptr);
    }
    return;
  }
  if (SlotOf(event.GetView()) != nullptr && kernel != nullptr) kernel->ClearSelectionOfKind(CtbImageStrip::kShotKind);
}

void CbrevToolSelect::OnMouseDrag(CtbToolEvent& event) {
  if (CbrevImageSlot* slot = SlotOf(event.GetView())) {
    CtbKernel* kernel = GetAppKernel();
    // Makes the slot's shot the whole selection, so the release finds it there. An empty slot
    // selects nothing, and as the press cleared the selection, its release places nothing.
    if (CtbShot* shot = slot->GetShot(); shot != nullptr && kernel != nullptr) kernel->SelectOnly(shot->id);
  } else if (IsInStrip(event)) {
    CtbImageStripToolSelect::OnMouseDrag(event);
  }
  m_moved = true;
}

void CbrevToolSelect::OnButtonUp(CtbToolEvent& event) {
  CbrevImageSlot* source = SlotOf(event.GetView());
  CbrevImageSlot* target = SlotOf(event.GetPaneView());
  const bool dropped = m_moved && (target != nullptr || IsOverThumbnail(event));
  if (IsInStrip(event)) CtbImageStripToolSelect::OnButtonUp(event);
  if (!dropped) return;
  CtbKernel* kernel = GetAppKernel();
  if (kernel == nullptr) return;
  // The ids are copied out first because PlaceShot clears the kernel's selection.
  std::vector<int> selected;
  for (CtbDequeIterator<int> it = kernel->GetSelection(CtbImageStrip::kShotKind); !it.IsDone(); it.Next())
    selected.push_back(it.Current());
  if (selected.empty()) return;
  // The source must be emptied before the target is filled. In the reverse order, clearing would
  // reset the placed flag of the shot just placed, and a drop back on the same slot would leave it
  // empty. With neither slot, as in a drag within the strip, nothing is placed.
  if (source != nullptr) source->ClearShot();
  if (target != nullptr) target->PlaceShot(selected.front());
}
