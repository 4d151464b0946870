#pragma once
// The drawing area that a window draws on with OpenGL. Attaching makes the window's device
// context, chooses the pixel format by the display's scoring rule (or the context class's), makes
// the rendering context current and notes the driver; resizing sets the viewport; painting clears
// the frame and draws the scene (unless a tool draws alone over what is there), lets the tools
// draw over it and presents the frame; detaching lets all of it go.
//
// A window that hosts an area registers its window class through RegisterWindowClass in its
// creation hook, attaches the area after creation, resizes it at every size change, paints it at
// every paint and detaches it before it is destroyed.
#include "core/CtbString.h"
#include "ui/CtxArea.h"
#include "ui/CtxglDisplay.h"

struct CtxCreateStruct;

class CtbglArea : public CtxglDisplay, public CtxArea {
 public:
  CtbglArea() = default;
  // Detaches.
  ~CtbglArea() override;

  // Adds the clipping styles to the creation record and makes it use a window class of that name,
  // registered once per process from the record's class (with its own device context and
  // redrawing on both size changes); true.
  static bool RegisterWindowClass(CtxCreateStruct& createStruct, const CtbString& className);

  // Null empties the name.
  void SetContextClassName(const CtbString* name);
  // Null while the name is empty.
  const CtbString* GetContextClassName() const;
  // The OpenGL vendor named "NVIDIA" when the area was attached (the viewport is then set again
  // before every paint).
  bool HasNvidiaDriver() const { return m_nvidiaDriver; }

  bool Attach(CtxWnd* window) override;
  // Sets the viewport when both sizes are positive and the context can be made current.
  void Resize(int width, int height) override;
  // The rectangle is not used: OpenGL paints the whole frame.
  void PaintWithTools(const CtbRect& rect, const Tools& tools) override;
  void Detach() override;

 protected:
  virtual void OnBeforeAttach() {}
  virtual void OnAfterAttach() {}
  virtual void SetViewport(int width, int height);
  // Clears the colour buffer only.
  virtual void ClearFrame();
  // The content: the widget or view draws it.
  virtual void DrawScene() = 0;
  virtual void OnBeforeDetach() {}

 private:
  CtbString m_contextClassName;
  bool m_nvidiaDriver = false;
};
