#pragma once
// The pictures, cursors, icons and menus that the framework and its widgets load by resource id,
// drawn by code when the program starts.

// Registers every resource of the framework and the widget library; running it again changes
// nothing.
void RegisterFrameworkResources();
