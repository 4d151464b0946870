#include "ui/CtbglArea.h"

#include <GL/gl.h>

#include <cstring>

#include "ui/CtbTool.h"
#include "ui/CtbView.h"
#include "ui/CtxWindowClass.h"

CtbglArea::~CtbglArea() { Detach(); }

bool CtbglArea::RegisterWindowClass(CtxCreateStruct& createStruct, const CtbString& className) {
  createStruct.style |= CtxWindowClass::kStyleClipSiblings | CtxWindowClass::kStyleClipChildren;
  int templateStyle = 0;
  CtxWindowClass::Find(createStruct.className, &templateStyle);
  if (!CtxWindowClass::IsRegistered(className)) {
    CtxWindowClass::Register(className, templateStyle | CtxWindowClass::kClassOwnDC | CtxWindowClass::kClassHRedraw |
                                            CtxWindowClass::kClassVRedraw);
  }
  createStruct.className = className;
  return true;
}

void CtbglArea::SetContextClassName(const CtbString* name) { m_contextClassName = name ? *name : CtbString(); }

const CtbString* CtbglArea::GetContextClassName() const {
  return m_contextClassName.IsEmpty() ? nullptr : &m_contextClassName;
}

bool CtbglArea::Attach(CtxWnd* window) {
  OnBeforeAttach();
  if (!CtxglDisplay::Attach(window, GetContextClassName())) return false;
  m_detached = false;
  if (!MakeCurrent()) return false;
  const auto* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
  if (vendor && std::strstr(vendor, "NVIDIA")) m_nvidiaDriver = true;
  OnAfterAttach();
  return true;
}

void CtbglArea::Resize(int width, int height) {
  if (width <= 0 || height <= 0 || !MakeCurrent()) return;
  SetViewport(width, height);
}

void CtbglArea::PaintWithTools(const CtbRect&, const Tools& tools) {
  if (!MakeCurrent()) return;
  if (m_nvidiaDriver) {
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  }
  bool sceneFirst = true;
  for (CtbTool* tool : tools) {
    if (!tool->GetFlag3()) sceneFirst = false;
  }
  if (sceneFirst) {
    ClearFrame();
    DrawScene();
  }
  CtbView* view = dynamic_cast<CtbView*>(this);
  for (CtbTool* tool : tools) tool->DrawGL(view);
  Present();
}

void CtbglArea::Detach() {
  if (IsValid() && MakeCurrent()) OnBeforeDetach();
  CtxglDisplay::Detach();
  m_detached = true;
}

void CtbglArea::SetViewport(int width, int height) { glViewport(0, 0, width, height); }

void CtbglArea::ClearFrame() { glClear(GL_COLOR_BUFFER_BIT); }
