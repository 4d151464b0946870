#pragma once
// Where the photographs of a project lie before it is stitched, and what the document and the
// automatic stitch learn of it. A panorama of one row keeps its photographs in loading order; a
// mosaic or a scanned document places them in a grid of three by three slots, each photo where it
// belongs relative to the others. Before the stitch the grid is checked: the filled slots must make
// a rectangle, its size and its middle shot (or the two shots around its middle) go to the
// document, shots left out of the grid are removed from the project (after one confirmation), and
// every pair of neighbouring photos (across, down or diagonally) is listed for the automatic stitch,
// smaller shot id first.
//
// The load pages keep their slots in this table; without windows, photos are placed by
// PlaceInRows.
#include <array>
#include <functional>

#include "stitch/CqlStitchingComputationAuto.h"

class CbrevDoc;

class CbrevLoadGrid {
 public:
  static constexpr int kSide = 3;
  enum class Check { kReady, kNotRectangle, kCancelled };
  // Asked once before shots left out of the grid are removed; false keeps them and stops.
  using ConfirmRemoval = std::function<bool()>;

  // The shot element id in slot (column, row), 0 for an empty slot.
  int GetShot(int column, int row) const { return m_slots[column][row]; }
  void SetShot(int column, int row, int shotId) { m_slots[column][row] = shotId; }
  bool Contains(int shotId) const;
  int CountFilled() const;
  void Clear();
  // Fills the grid with the shots row by row, `columns` to a row (top row first, each row left to
  // right); false, with the grid empty, when they do not fit in the grid.
  bool PlaceInRows(const std::vector<int>& shotIds, int columns);

  // The check of the several-rows load page: grid size, centre shots, spare shots removed, the
  // neighbour pairs. On kNotRectangle the document's grid size is 0 by 0; on kCancelled nothing
  // was removed.
  Check PrepareStitch(CbrevDoc& doc, CqlShotPairList& pairs, const ConfirmRemoval& confirm) const;
  // The one-row page's preparation: every shot of the project in one row, no centre shots, no pairs.
  static void PrepareOneRow(CbrevDoc& doc, CqlShotPairList& pairs);

 private:
  std::array<std::array<int, kSide>, kSide> m_slots{};
};
