#pragma once
// Page 3, the load page of a mosaic or a scanned document: a grid of three by three slots beside a
// narrow strip. The user drags each photograph from the strip into the slot where it lies relative
// to the others (placed photographs leave the strip). Rotate turns the photographs still in the
// strip. "Process >" is enabled once two slots are filled; before the stitch the grid is checked:
// the filled slots must make a rectangle, its size and middle go to the document, photographs left
// in the strip are removed after one question, and the neighbours in the grid are the only pairs
// the automatic stitch compares.
#include "app/CbrevLoadGrid.h"
#include "app/pages/CbrevPageLoad.h"
#include "app/views/CbrevImageSlot.h"

class CtwSeparator;

class CbrevPageLoadMultiBand : public CbrevPageLoad, public CbrevImageSlotOwner {
 public:
  enum : int { kSeparatorId = 2008 };
  enum : int { kPanoramaBanner = 150, kDocumentBanner = 151 };
  enum : int {
    kPanoramaHeading = 20002006,
    kDocumentHeading = 20002008,
    kBody = 20002009,
    kSpareMessage = 20000027,
    kNotRectangleMessage = 20000034,
  };
  enum : int { kStripWidth = 218 };

  CbrevPageLoadMultiBand(int width, int height) : CbrevPageLoad(width, height) {}
  ~CbrevPageLoadMultiBand() override;

  void OnActivate() override;
  void UpdateButtons() override;
  // The grid check; false (after saying why, or after the user declined) stops the stitch.
  bool PrepareStitch() override;
  CbrevImageStrip* GetStrip() override { return CbrevPageLoad::GetStrip(); }

  // slot[column][row]; null before the page's window exists.
  CbrevImageSlot* GetSlot(int column, int row) const { return m_slots[column][row]; }
  // The shots the slots hold, by their element ids.
  CbrevLoadGrid GetGrid() const;

 protected:
  void Layout() override;
  // Shots lying in the grid keep their turn.
  void RotateShots() override;

 private:
  CbrevImageSlot* m_slots[CbrevLoadGrid::kSide][CbrevLoadGrid::kSide] = {};
  int m_stripWidth = kStripWidth;
};
