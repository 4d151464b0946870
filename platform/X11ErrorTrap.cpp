#include "platform/X11ErrorTrap.h"

#include <X11/Xlib.h>

namespace plat {

namespace {

// The trap set last, while any lives; the display's requests are made on one thread.
X11ErrorTrap* g_innermost = nullptr;

}  // namespace

struct X11ErrorTrapAccess {
  // The innermost trap whose requests the error is about notes it; an error no trap stands for
  // goes to the handler that was there before the outermost trap it passes.
  static int OnError(Display* display, XErrorEvent* error) {
    for (X11ErrorTrap* trap = g_innermost; trap; trap = trap->m_outer) {
      if (trap->m_display == display && error->serial >= trap->m_firstRequest) {
        if (trap->m_error == 0) trap->m_error = error->error_code;
        return 0;
      }
      const XErrorHandler previous = reinterpret_cast<XErrorHandler>(trap->m_previous);
      if (previous != OnError) return previous ? previous(display, error) : 0;
    }
    return 0;
  }
};

X11ErrorTrap::X11ErrorTrap(void* display)
    : m_display(display),
      m_firstRequest(NextRequest(static_cast<Display*>(display))),
      m_outer(g_innermost),
      m_previous(reinterpret_cast<void (*)()>(XSetErrorHandler(X11ErrorTrapAccess::OnError))) {
  g_innermost = this;
}

X11ErrorTrap::~X11ErrorTrap() {
  XSync(static_cast<Display*>(m_display), False);
  XSetErrorHandler(reinterpret_cast<XErrorHandler>(m_previous));
  g_innermost = m_outer;
}

bool X11ErrorTrap::Ok() {
  XSync(static_cast<Display*>(m_display), False);
  return m_error == 0;
}

}  // namespace plat
