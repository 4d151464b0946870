#pragma once
// A tree control of the widget library. What the window framework relies on so far is its
// run-time type: unlike the other controls, its key messages go through the dialog's key
// translation like any window's.
#include "widgets/CtwWidget.h"

class CtwTreeCtrl : public CtwWidget {};
