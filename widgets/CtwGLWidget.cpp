/*
 * Joins a widget's window to an OpenGL area: the window class is registered before creation,
 * attach, resize and release reach the area after the base widget has handled them, and painting
 * goes to the area alone.
 */
#include "widgets/CtwGLWidget.h"

#include "ui/CtxWindowClass.h"

CtwGLWidget::CtwGLWidget() { ModifyStyle(kCtwClipChildren, 0); }

// OnDetach calls the area's Detach as well, so Detach has to bear being called twice.
CtwGLWidget::~CtwGLWidget() { CtbglArea::Detach(); }

bool CtwGLWidget::Create(int style, plat::Window* parent, const CtbString& name, const CtbRect& rect, int id) {
  CtxCreateStruct createStruct;
  if (!PreCreateWindow(createStruct)) return false;
  return CtwWidget::Create(style, parent, name, rect, id);
}

bool CtwGLWidget::PreCreateWindow(CtxCreateStruct& createStruct) {
  return CtbglArea::RegisterWindowClass(createStruct, CtbString(kWindowClassName));
}

void CtwGLWidget::PaintWithTools(const CtbRect& rect, const Tools& tools) { CtbglArea::PaintWithTools(rect, tools); }

void CtwGLWidget::OnCreate() {
  CtwWidget::OnCreate();
  SetSkipBlackErase(false);
}

void CtwGLWidget::OnCreated() {
  CtwWidget::OnCreated();
  CtbglArea::Attach(this);
}

void CtwGLWidget::OnSize(int width, int height) {
  CtwWidget::OnSize(width, height);
  CtbglArea::Resize(width, height);
}

void CtwGLWidget::OnDetach() {
  CtwWidget::OnDetach();
  CtbglArea::Detach();
}
