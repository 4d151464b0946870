/*
 * Keeps shot ids in a three by three table indexed column first, with 0 for an empty slot, and
 * turns that table into what the stitch needs. PlaceInRows fills it from a list, and PrepareStitch
 * then checks it, writes size and centre shots to the document, deletes spare shots and builds the
 * neighbour pairs, in that order. PrepareOneRow does not use the table and sets the same document
 * fields from the shot count.
 */
#include "app/CbrevLoadGrid.h"

#include <algorithm>
#include <vector>

#include "app/CbrevDoc.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"

bool CbrevLoadGrid::Contains(int shotId) const {
  // 0 marks an empty slot, so without this test it would be found in every grid that has a gap.
  if (shotId == 0) return false;
  for (const auto& column : m_slots)
    if (std::find(column.begin(), column.end(), shotId) != column.end()) return true;
  return false;
}

int CbrevLoadGrid::CountFilled() const {
  int filled = 0;
  for (const auto& column : m_slots)
    for (int shot : column) filled += shot != 0 ? 1 : 0;
  return filled;
}

void CbrevLoadGrid::Clear() { m_slots = {}; }

bool CbrevLoadGrid::PlaceInRows(const std::vector<int>& shotIds, int columns) {
  Clear();
  // The column range is tested before the product is cast to size_t, so a negative count cannot
  // turn into a huge capacity. Two columns hold at most 6 shots.
  if (columns < 1 || columns > kSide || shotIds.size() > size_t(columns * kSide)) return false;
  // With 3 columns the fifth shot (i = 4) lands in column 1, row 1.
  for (size_t i = 0; i < shotIds.size(); ++i) m_slots[i % columns][i / columns] = shotIds[i];
  return true;
}

void CbrevLoadGrid::PrepareOneRow(CbrevDoc& doc, CqlShotPairList& pairs) {
  doc.gridColumns = doc.GetKernel().GetDatabase()->GetShotIterator().Count();
  doc.gridRows = 1;
  doc.firstCentreShot = -1;
  doc.secondCentreShot = -1;
  pairs.clear();
}

CbrevLoadGrid::Check CbrevLoadGrid::PrepareStitch(CbrevDoc& doc, CqlShotPairList& pairs,
                                                  const ConfirmRemoval& confirm) const {
  doc.gridColumns = 0;
  doc.gridRows = 0;
  doc.rotate = false;
  pairs.clear();

  // The box around the filled slots must be filled throughout.
  int minColumn = kSide, maxColumn = -1, minRow = kSide, maxRow = -1;
  // An empty grid leaves the minimums at 3 and the maximums at -1, so the check after it has no
  // slot to look at and passes.
  for (int c = 0; c < kSide; ++c)
    for (int r = 0; r < kSide; ++r)
      if (m_slots[c][r] != 0) {
        minColumn = std::min(minColumn, c);
        maxColumn = std::max(maxColumn, c);
        minRow = std::min(minRow, r);
        maxRow = std::max(maxRow, r);
      }
  for (int c = minColumn; c <= maxColumn; ++c)
    for (int r = minRow; r <= maxRow; ++r)
      if (m_slots[c][r] == 0) return Check::kNotRectangle;

  int columns = 0, rows = 0;
  for (int c = 0; c < kSide; ++c) {
    bool used = false;
    for (int r = 0; r < kSide; ++r) used = used || m_slots[c][r] != 0;
    columns += used ? 1 : 0;
  }
  for (int r = 0; r < kSide; ++r) {
    bool used = false;
    for (int c = 0; c < kSide; ++c) used = used || m_slots[c][r] != 0;
    rows += used ? 1 : 0;
  }
  doc.gridColumns = columns;
  doc.gridRows = rows;

  // The middle slot of the rectangle, or the two or four middle slots named by their corners.
  int placed = 0, columnSum = 0, rowSum = 0;
  for (int c = 0; c < kSide; ++c)
    for (int r = 0; r < kSide; ++r)
      if (m_slots[c][r] != 0) {
        ++placed;
        columnSum += c;
        rowSum += r;
      }
  if (placed > 0) {
    // The sums belong to a full rectangle, so each mean is a whole number or a half. Two by two
    // slots at the origin give 0.5 and 0.5, hence slots (0,0) and (1,1); three in a row give 1 and
    // 0, and both centre shots are the same.
    const double meanColumn = double(columnSum) / placed, meanRow = double(rowSum) / placed;
    const int c = int(meanColumn), r = int(meanRow);
    const bool halfColumn = meanColumn != c, halfRow = meanRow != r;
    doc.firstCentreShot = m_slots[c][r];
    doc.secondCentreShot = m_slots[halfColumn ? c + 1 : c][halfRow ? r + 1 : r];
  }

  // Shots outside the grid leave the project, after one question.
  CqlkKernel& kernel = doc.GetKernel();
  // Collected before deleting, so the iterator does not run over a map that is losing entries.
  std::vector<int> spare;
  for (CtbMapIterator<CtbShot*> it = kernel.GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next())
    if (!Contains(it.GetKey())) spare.push_back(it.GetKey());
  if (!spare.empty()) {
    // Without a callback the shots are removed unasked. On a refusal the document already has its
    // new grid size and centre shots.
    if (confirm && !confirm()) return Check::kCancelled;
    for (int id : spare) kernel.DeleteShot(id);
  }

  // Every pair of neighbours once, the smaller id first.
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c) {
      const int shot = m_slots[c][r];
      if (shot == 0) continue;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int nc = c + dc, nr = r + dr;
          if ((dc == 0 && dr == 0) || nc < 0 || nc >= kSide || nr < 0 || nr >= kSide) continue;
          const int neighbour = m_slots[nc][nr];
          // Each pair is met from both ends, and the comparison keeps one of the two. A full grid
          // gives 6 pairs across, 6 down and 8 diagonal, 20 in all.
          if (neighbour != 0 && shot < neighbour) pairs.emplace_back(shot, neighbour);
        }
    }
  return Check::kReady;
}
