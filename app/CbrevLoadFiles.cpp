/*
 * Sorts new photograph paths and hands them to the document's kernel, and turns photographs that
 * are already shots in its database by a quarter.
 */
#include "app/CbrevLoadFiles.h"

#include <algorithm>
#include <vector>

#include "app/CbrevDoc.h"
#include "app/CbrevLoadGrid.h"
#include "app/CbrevRegistry.h"
#include "core/CtbPath.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"

void AddWizardFiles(CbrevDoc& doc, std::list<CtbString> paths) {
  if (paths.empty()) return;
  // std::list::sort is stable: equal paths keep their order.
  if (paths.size() > 1) paths.sort([](const CtbString& a, const CtbString& b) { return a < b; });
  // Has to follow the sort: with b/2.jpg and a/1.jpg given, the folder of a/1.jpg is stored.
  RegWriteString(kPreviousImagePathValue, CtbPath::GetDirectory(paths.front()));
  doc.GetKernel().LoadImages(paths, 0, false);
}

int NextRotationCode(int code) {
  switch (code) {
    case 0: return 1;
    case 1: return 3;
    case 3: return 2;
    default: return 0;
  }
}

void RotateWizardShots(CbrevDoc& doc, const CbrevLoadGrid* grid) {
  CqlkKernel& kernel = doc.GetKernel();
  CtbDatabase* database = kernel.GetDatabase();
  // The ids are copied out first, so no database iterator is open while ChangeTransformation
  // alters shots.
  std::vector<int> ids;
  for (CtbDequeIterator<int> it = database->GetSelection(kElementKindShot); !it.IsDone(); it.Next())
    ids.push_back(it.Current());
  if (ids.empty())
    for (CtbMapIterator<CtbShot*> it = database->GetShotIterator(); !it.IsDone(); it.Next()) ids.push_back(it.GetKey());
  for (int id : ids) {
    const CtbShot* shot = database->GetShot(id);
    // An id without a shot is passed over, and a null grid excludes nothing.
    if (!shot || (grid && grid->Contains(id))) continue;
    kernel.ChangeTransformation(id, NextRotationCode(shot->GetViewUp()));
  }
}
