#pragma once
// A widget that paints with OpenGL: its window hosts an OpenGL area besides the widget's 2D area.
// Creation registers the window class "TAMBLoR_CtwGLWidget" (own device context, clipping
// styles); once the 2D area is attached, the OpenGL area attaches to the same window; resizing
// sets the viewport; the 2D area's paint hands the frame to the OpenGL area (with the overlay tools
// the widget's tool contributes, or the scene alone); the window's release lets the OpenGL area
// go after the 2D area's release. OpenGL paints every pixel, so the widget neither prepares
// colours nor erases its background. Derived views draw in DrawScene.
//
// Both areas answer the area protocol (Attach, Resize, Paint, Detach): name the one meant
// (static_cast<CtbglArea&> or CtbglArea::Resize) when calling it on a widget.
#include "ui/CtbglArea.h"
#include "widgets/CtwWidget.h"

struct CtxCreateStruct;

class CtwGLWidget : public CtwWidget, public CtbglArea {
 public:
  // The window class of OpenGL widgets.
  static constexpr const char* kWindowClassName = "TAMBLoR_CtwGLWidget";

  // Children are not clipped when painting.
  CtwGLWidget();
  // The OpenGL area lets go before the window goes.
  ~CtwGLWidget() override;

  bool Create(int style, plat::Window* parent, const CtbString& name, const CtbRect& rect, int id) override;
  using CtwWidget::Create;
  // The window class of the window about to be created; false stops the creation.
  virtual bool PreCreateWindow(CtxCreateStruct& createStruct);

  // The 2D area's paint goes to the OpenGL area, for both areas.
  void PaintWithTools(const CtbRect& rect, const Tools& tools) override;

  // The 2D area's hooks.
  void OnPaintPrepare() override {}
  void EraseBackground(const CtbRect&) override {}
  void OnCreate() override;
  void OnCreated() override;
  void OnSize(int width, int height) override;
  void OnDetach() override;
};
