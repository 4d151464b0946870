#pragma once
// Errors that requests on an X display may draw and that the program expects: a request about a
// window of another program (a drop's source, the requestor of a clipboard answer, a window handed
// over as a parent) fails once that program has ended, which it may do at any time, and a GLX call
// may refuse what it is given. Xlib's default handler ends the process on any error, so such
// requests are made while a trap lives: the errors of the requests made on its display since it was
// set are noted, and the others (requests made before it, other displays) go on to the handler that
// was there before. The handler is the process's one: traps nest, and compose with any other
// handler installed and restored around them (the host's, a library's).
namespace plat {

struct X11ErrorTrapAccess;

class X11ErrorTrap {
 public:
  // `display` is an Xlib Display*.
  explicit X11ErrorTrap(void* display);
  // Waits for the server's answers to the requests made, then puts the previous handler back.
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  // Waits for the server's answers to the requests made so far; true when none failed.
  bool Ok();

 private:
  friend struct X11ErrorTrapAccess;
  void* m_display;
  // The serial number of the first request made under the trap.
  unsigned long m_firstRequest;
  // The first error noted (its code), 0 while there is none.
  int m_error = 0;
  // The trap set before this one and still there, if any.
  X11ErrorTrap* m_outer;
  // The handler installed before (an Xlib error handler).
  void (*m_previous)();
};

}  // namespace plat
