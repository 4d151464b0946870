#pragma once
// A scene for the GL view tests: a square over the middle half of the view in one colour, drawn
// with identity matrices over the background the view cleared to.
#include <GL/gl.h>

namespace testsupport {

inline void DrawCentreSquare(GLubyte red, GLubyte green, GLubyte blue) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3ub(red, green, blue);
  glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
}

}  // namespace testsupport
