#include "ui/Ctx2DWnd.h"

#include <algorithm>
#include <vector>

#include "ui/ClfLookAndFeel.h"
#include "ui/CtbMemDC.h"
#include "ui/CtbTool.h"

Ctx2DWnd::~Ctx2DWnd() {
  Ctx2DWnd::DestroyWindow();
  Ctx2DArea::Detach();
}

void Ctx2DWnd::DestroyWindow() {
  if (GetWindow()) OnDestroyWindow();
  CtxWnd::DestroyWindow();
}

void Ctx2DWnd::ShowWindow(bool shown) {
  plat::Window* window = GetWindow();
  if (!window) return;
  const bool was = (window->GetStyle() & plat::kWindowVisible) != 0;
  window->Show(shown);
  if (was != shown) plat::WindowSystem::Current().SendMessage(window, plat::kWmShowWindow, shown ? 1 : 0, 0);
}

intptr_t Ctx2DWnd::OnUnhandledMessage(unsigned message, plat::WParam wParam, plat::LParam lParam) {
  switch (message) {
    case plat::kWmCreate:
      CtxWnd::OnUnhandledMessage(message, wParam, lParam);
      OnCreate();
      if (!static_cast<CtxArea*>(this)->Attach(this)) return -1;
      OnCreated();
      return 0;
    case plat::kWmDestroy: {
      const intptr_t result = CtxWnd::OnUnhandledMessage(message, wParam, lParam);
      static_cast<CtxArea*>(this)->Detach();
      return result;
    }
    case plat::kWmEraseBkgnd:
      return 0;
    case plat::kWmPaint: {
      std::unique_ptr<plat::GdiDC> dc = GetWindow()->BeginPaint();
      if (dc) {
        AttachDC(dc.get());
        PaintWindow();
        // The context lives only as long as the paint.
        m_draw.SetTarget(nullptr);
        m_displayDC = nullptr;
      }
      return 0;
    }
    case plat::kWmSize: {
      CtxWnd::OnUnhandledMessage(message, wParam, lParam);
      const int width = plat::LowWord(static_cast<uintptr_t>(lParam));
      const int height = plat::HighWord(static_cast<uintptr_t>(lParam));
      static_cast<CtxArea*>(this)->Resize(width, height);
      OnSize(width, height);
      return 0;
    }
    case plat::kWmShowWindow: {
      const intptr_t result = CtxWnd::OnUnhandledMessage(message, wParam, lParam);
      ShowArea(wParam != 0);
      return result;
    }
    default:
      return CtxWnd::OnUnhandledMessage(message, wParam, lParam);
  }
}

void Ctx2DWnd::AttachDC(plat::GdiDC* dc) {
  Ctx2DDisplay::AttachDC(dc);
  if (!dc || dc == static_cast<plat::GdiDC*>(GetBuffer())) return;
  const CtbPoint scroll = GetScrollPosition();
  dc->SetWindowOrg(scroll.x, scroll.y);
  dc->SetBrushOrg(-scroll.x, -scroll.y);
}

void Ctx2DWnd::PaintWindow() {
  Ctx2DDraw& draw = m_draw;
  draw.ResetClipBounds();
  draw.SetBaseOffset(0);
  draw.SetOrigin(0, 0);
  draw.SetScrollPosition(GetScrollPosition());

  CtbRect client;
  GetWindowClientRect(client);
  const CtbRegion paint = GetVisibleRegion(ClientToContentRect(this, client));

  CtbRect content;
  GetClientRect(content);
  content = ClientToContentRect(this, content);

  int frameWidth = GetFrameWidth();
  const bool frame = HasFrame();
  if (frame) {
    frameWidth = DrawFrame(draw);
    content = CtbRect(content.left + frameWidth, content.top + frameWidth, content.right + frameWidth,
                      content.bottom + frameWidth);
  }
  const bool horizontal = HasScrollBar(kAxisHorizontal);
  const bool vertical = HasScrollBar(kAxisVertical);
  if (horizontal && vertical) ClfLookAndFeel::Get().DrawScrollCorner(draw, content, GetScrollBarSize());
  if ((frame || horizontal || vertical) && !IsBuffered()) {
    const CtbRegion inside(content, CtbRegion::kRectangle);
    draw.SetClipRegion(paint.IsUnbounded() ? inside : paint.Intersect(inside));
  }
  draw.SetClipBounds(paint);
  if (frame) {
    draw.SetBaseOffset(frameWidth);
    draw.SetOrigin(0, 0);
  }

  Tools tools;
  if (CtbTool* tool = GetTool()) {
    for (CtbTool* contributed : {tool->GetHandlingTool(this), tool->GetSelectedViewTool(this)}) {
      if (contributed && std::find(tools.begin(), tools.end(), contributed) == tools.end()) tools.push_back(contributed);
    }
  }
  if (tools.empty()) Paint(content);
  else PaintWithTools(content, tools);
}
