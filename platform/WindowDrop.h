#pragma once
// Files dragged onto windows from other programs. A window registers a drop target; while a drag
// of file paths moves over the screen, the target of the window under the pointer (or of its
// nearest ancestor that has one) hears the drag enter, move, leave and drop, and answers whether it
// would copy the files. The X11 back end feeds this entry from drags of other programs (the
// drag-and-drop protocol of X, with a "text/uri-list" of file URIs); tests feed it directly.
#include <string>
#include <vector>

#include "platform/GdiRegion.h"

namespace plat {

class Window;

// What a drop would do: nothing, or copy the files in.
enum DropEffect : int { kDropNone = 0, kDropCopy = 1 };

class DropTarget {
 public:
  virtual ~DropTarget() = default;
  // Points are in the window's client coordinates.
  virtual int OnDragEnter(Window& window, const std::vector<std::string>& paths, GdiPoint point) = 0;
  virtual int OnDragOver(Window& window, GdiPoint point) = 0;
  virtual void OnDragLeave(Window& window) = 0;
  // True when the files were taken.
  virtual bool OnDrop(Window& window, const std::vector<std::string>& paths, GdiPoint point) = 0;
};

// Registers a target on a live window (replacing one registered before); null revokes. The target
// is not owned and must be revoked before it goes. A registration ends with its window: as the
// window is destroyed its registration goes (a drag over it leaves it first), so a window made
// later never finds it.
void RegisterDropTarget(Window* window, DropTarget* target);
// Revokes the registration of a live window.
void RevokeDropTarget(Window* window);
// Revokes every registration of the target, wherever it is; safe whether or not its windows are
// still there (a target's owner calls it before the target goes).
void RevokeDropTargetRegistrations(DropTarget* target);
DropTarget* GetDropTarget(Window* window);
// For the window layer: the window is being destroyed (it is still valid); its registration ends.
void EndDropRegistration(Window* window);

// The drop entry, in screen coordinates. A drag enters with its paths, moves, and ends with a drop
// or a leave; moving onto another target's window leaves the first and enters the second. Each
// answers the effect of the target under the point (none where there is no target).
int InputDragMove(const std::vector<std::string>& paths, GdiPoint screen);
void InputDragLeave();
// True when a target took the files; the drag is over either way.
bool InputDrop(GdiPoint screen);

// The local file paths of a "text/uri-list": one URI a line, '#' lines are comments. Only "file:"
// URIs of this machine are kept ("file:///p", "file://localhost/p", "file://<this host>/p",
// "file:/p"), their percent escapes decoded; a URI with a broken escape, a zero byte (escaped or
// not) or a path that is not absolute is dropped, as are URIs of other schemes and hosts. Zero
// bytes ending the whole text are a terminator, not part of it. Paths keep their bytes as they are
// (a file name need not be UTF-8).
std::vector<std::string> ParseUriList(const std::string& text);

}  // namespace plat
