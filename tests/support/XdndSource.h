#pragma once
// The part of a drag's source on the X server, for the probes that drag files onto the program's
// windows with raw Xlib: its messages to the target's window, and its answer when the target asks
// for the paths.
#include <X11/Xlib.h>

#include <string>

#include "tests/support/X11SelectionReply.h"

namespace testsupport {

// A message of the drag-and-drop protocol (five 32-bit items) to the target's window.
inline void SendXdndMessage(Display* display, ::Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = display;
  e.xclient.window = to;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(display, to, False, NoEventMask, &e);
  XFlush(display);
}

// Answers the target's request for the dragged data: the URIs as `uriList` when it asks for that
// type, a refusal for any other.
inline void AnswerUriListRequest(Display* display, const XSelectionRequestEvent& request, Atom uriList,
                                 const std::string& uris) {
  XEvent reply = SelectionReplyTo(display, request);
  if (request.target == uriList) {
    XChangeProperty(display, request.requestor, request.property, uriList, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
    reply.xselection.property = request.property;
  }
  XSendEvent(display, request.requestor, False, 0, &reply);
  XFlush(display);
}

}  // namespace testsupport
