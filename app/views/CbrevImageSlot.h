#pragma once
// One cell of the grid of the several-rows load page: an image view without scroll bars that
// shows the one shot placed in it, framed in the highlight colour while that shot is selected.
// Placing a shot sets its placed flag (so that a strip hiding placed shots drops it), clears the
// shot selection and shows the strip's thumbnail of it (or the shot's image fitted to the slot);
// clearing gives the shot back. A released shot or an emptied project empties the slot; every
// selection change redraws it. The slot's events go to the document's tool controller, whose
// select tool drags shots into, between and out of slots.
#include <memory>

#include "core/CtbNotifier.h"
#include "widgets/CtbImage2DView.h"

class CbrevImageStrip;
class CbrevToolController;
class CtbImage;
class CtbKernel;
class CtbShot;

// What a slot needs of the page that holds it.
class CbrevImageSlotOwner {
 public:
  virtual ~CbrevImageSlotOwner() = default;
  // The page's strip; null when it has none.
  virtual CbrevImageStrip* GetStrip() = 0;
  // The page's buttons follow the grid.
  virtual void UpdateButtons() = 0;
};

class CbrevImageSlot : public CtbImage2DView, public CtbSubscriber {
 public:
  // The window id of the slot of a column and a row.
  static constexpr int kFirstSlotId = 2009;
  static int SlotId(int column, int row) { return kFirstSlotId + column + 3 * row; }

  // No scroll bars, frame style 1; subscribed to released shots, changed transformations, the
  // emptied database and selection changes.
  CbrevImageSlot(CbrevImageSlotOwner* owner, int column, int row);
  // Deletes the picture; the shot keeps its placed flag.
  ~CbrevImageSlot() override;

  CtbShot* GetShot() const { return m_shot; }
  const CtbImage* GetPicture() const { return m_picture.get(); }
  int GetColumn() const { return m_column; }
  int GetRow() const { return m_row; }

  // Forgets the shot (its placed flag cleared) and the picture; the strip lists again and the
  // page's buttons follow.
  void ClearShot();
  // Empties the slot, then holds the shot (an id of the kernel's database; nothing more for an id
  // that names no shot).
  void PlaceShot(int shotId);

  virtual CbrevToolController* GetToolController();
  CtbTool* GetTool() override;
  // The kernel of the document's tool controller; null without one.
  CtbKernel* GetKernel();

  void Notify(CtbNotifier* notifier) override;
  // The 2D background preference behind the picture.
  void OnPaintPrepare() override;
  void Draw(Ctb2DDraw& draw) override;

 private:
  void AfterChange();

  CbrevImageSlotOwner* m_owner;
  int m_column;
  int m_row;
  CtbShot* m_shot = nullptr;
  std::unique_ptr<CtbImage> m_picture;
};
