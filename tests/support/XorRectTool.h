#pragma once
// A tool that draws a rectangle frame by exclusive-or over what an OpenGL area shows, alone or
// (as an overlay) over a freshly drawn scene. Drawn twice, it leaves the frame as it was.
#include <GL/gl.h>

#include "ui/CtbTool.h"

namespace testsupport {

class XorRectTool : public CtbTool {
 public:
  // The frame's corners in window pixels, from the top left.
  XorRectTool(int left, int top, int right, int bottom, bool overlay = false)
      : left_(left), top_(top), right_(right), bottom_(bottom) {
    SetFlag3(overlay);
  }
  void DrawGL(CtbView* view) override {
    ++drawn;
    seenView = view;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glPushAttrib(GL_ENABLE_BIT | GL_TRANSFORM_BIT | GL_CURRENT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, viewport[2], viewport[3], 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(0.375f, 0.375f, 0.0f);
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_XOR);
    glColor3ub(255, 255, 255);
    glBegin(GL_LINE_LOOP);
    glVertex2i(left_, top_);
    glVertex2i(right_, top_);
    glVertex2i(right_, bottom_);
    glVertex2i(left_, bottom_);
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
  }

  int drawn = 0;
  // The view the area handed over; starts as a value no area passes, so a null is seen.
  CtbView* seenView = reinterpret_cast<CtbView*>(1);

 private:
  int left_, top_, right_, bottom_;
};

}  // namespace testsupport
