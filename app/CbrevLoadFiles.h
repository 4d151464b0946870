#pragma once
// The load pages' handling of photographs, the part that needs no window. Added files are loaded in
// the order of their paths compared unit by unit (case counts; a path that begins another comes
// first; equal paths keep their order), the folder of the first one is remembered as "Previous
// Image Path" for the next browse, and they become shots in one undoable group. The Rotate button
// turns the selected photos (every photo when none is selected) a quarter further, skipping those
// placed in the load grid.
#include <list>

#include "core/CtbString.h"

class CbrevDoc;
class CbrevLoadGrid;

// The setting that remembers the folder of the last photographs added.
constexpr const char* kPreviousImagePathValue = "Previous Image Path";

// Sorts (two or more paths), remembers the first one's folder and loads them; nothing for none.
void AddWizardFiles(CbrevDoc& doc, std::list<CtbString> paths);
// The orientation code after one more quarter turn: 0 -> 1 -> 3 -> 2 -> 0; any other code gives 0.
int NextRotationCode(int code);
// Turns the selected shots (every shot, in id order, when none is selected) that lie in no slot of
// `grid` (none may be given), one undoable action each.
void RotateWizardShots(CbrevDoc& doc, const CbrevLoadGrid* grid);
