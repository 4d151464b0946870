#pragma once
// Window classes: named templates of class styles that windows are created with, kept for the
// whole process, and the creation record that a window's creation hook may adjust before the
// window is made (its style and the name of its class).
#include <map>
#include <mutex>

#include "core/CtbString.h"

struct CtxCreateStruct {
  int style = 0;
  CtbString className;
};

class CtxWindowClass {
 public:
  // Window styles a creation hook may add.
  enum : int { kStyleClipChildren = 0x02000000, kStyleClipSiblings = 0x04000000 };
  // Class styles.
  enum : int { kClassVRedraw = 0x0001, kClassHRedraw = 0x0002, kClassDoubleClicks = 0x0008, kClassOwnDC = 0x0020 };

  // Registers a class; false when the name is empty or taken.
  static bool Register(const CtbString& name, int classStyle);
  // The class style of a registered class; false when the name is not registered.
  static bool Find(const CtbString& name, int* classStyle);
  static bool IsRegistered(const CtbString& name) { return Find(name, nullptr); }
};
