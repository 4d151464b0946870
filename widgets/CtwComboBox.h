#pragma once
// A combo box of the widget library. What the window framework relies on so far is its run-time type:
// it handles its navigation keys itself, so key messages aimed at it skip the dialog's key
// translation (Return and Escape stay with it).
#include "ui/CtkMessageFilter.h"
#include "widgets/CtwWidget.h"

class CtwComboBox : public CtwWidget, public CtkOwnKeysWidget {};
