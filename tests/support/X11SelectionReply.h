#pragma once
// The answer a selection owner sends to a request (the probes that play another program's part on
// the X server): a SelectionNotify to the requestor for the same selection, target and time, with
// no property, which refuses the request until the owner names the property it wrote.
#include <X11/Xlib.h>

namespace testsupport {

inline XEvent SelectionReplyTo(Display* display, const XSelectionRequestEvent& request) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = display;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = None;
  return reply;
}

}  // namespace testsupport
