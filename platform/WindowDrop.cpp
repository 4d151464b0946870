/*
 * Sends a drag of file paths to the drop target of the window under a screen point, and turns a
 * URI list into local paths. A registry maps windows to targets, and one record, g_drag, holds the
 * drag in progress. A move starts the drag and settles which window it is over; a drop reaches a
 * target only if that window is still the one under the point. Ending a registration also clears
 * g_drag.over when it names that window, so the two must be changed together. Neither is locked,
 * so calls must not overlap across threads.
 */
#include "platform/WindowDrop.h"

#include <strings.h>
#include <unistd.h>

#include <map>

#include "platform/WindowSystem.h"
#include "platform/WindowTree.h"

namespace plat {

namespace {

// Built at first use, so registering does not depend on the order in which static objects are
// constructed.
std::map<Window*, DropTarget*>& Targets() {
  static std::map<Window*, DropTarget*> targets;
  return targets;
}

// The drag in progress: its paths and the window whose target it is over.
struct Drag {
  bool active = false;
  std::vector<std::string> paths;
  // Not owned; it is compared with other pointers or checked with Alive before use.
  Window* over = nullptr;
  int effect = kDropNone;
};
Drag g_drag;

bool Alive(Window* window) { return window && WindowSystem::Current().IsWindow(window); }

// The window under the point whose target takes the drag: the deepest window or an ancestor.
Window* TargetWindowAt(GdiPoint screen) {
  for (Window* w = WindowSystem::Current().WindowFromPoint(screen); w; w = w->GetParent()) {
    const auto found = Targets().find(w);
    if (found != Targets().end() && found->second) return w;
  }
  return nullptr;
}

void LeaveCurrent() {
  // If the window is already gone, the target hears no leave, and only the record is cleared.
  if (Alive(g_drag.over)) {
    if (DropTarget* target = GetDropTarget(g_drag.over)) target->OnDragLeave(*g_drag.over);
  }
  g_drag.over = nullptr;
  g_drag.effect = kDropNone;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsThisHost(const std::string& host) {
  if (host.empty() || strcasecmp(host.c_str(), "localhost") == 0) return true;
  char name[256] = {};
  // The last byte stays zero, since a name cut short may come back without a terminator.
  if (gethostname(name, sizeof name - 1) != 0) return false;
  return strcasecmp(host.c_str(), name) == 0;
}

// One URI's local path; false when it names none.
bool FilePathOfUri(const std::string& uri, std::string& path) {
  if (uri.size() < 5 || strncasecmp(uri.c_str(), "file:", 5) != 0) return false;
  std::string rest = uri.substr(5);
  if (rest.compare(0, 2, "//") == 0) {
    const size_t slash = rest.find('/', 2);
    if (slash == std::string::npos) return false;
    if (!IsThisHost(rest.substr(2, slash - 2))) return false;
    rest = rest.substr(slash);
  }
  std::string decoded;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      decoded += rest[i];
      continue;
    }
    if (i + 2 >= rest.size()) return false;
    const int high = HexDigit(rest[i + 1]);
    const int low = HexDigit(rest[i + 2]);
    if (high < 0 || low < 0) return false;
    // "%20" gives 2 * 16 + 0 = 32, a space.
    const char byte = static_cast<char>(high * 16 + low);
    if (byte == '\0') return false;
    decoded += byte;
    i += 2;
  }
  // Tested after decoding, so a leading "%2F" counts as the slash too.
  if (decoded.empty() || decoded.front() != '/') return false;
  path = decoded;
  return true;
}

}  // namespace

void RegisterDropTarget(Window* window, DropTarget* target) {
  if (!Alive(window)) return;
  if (target)
    Targets()[window] = target;
  else
    RevokeDropTarget(window);
}

void RevokeDropTarget(Window* window) {
  if (!Alive(window)) return;
  // The target is not told of a leave here, unlike in EndDropRegistration. The drag itself stays
  // active, so a later move can enter another window.
  if (g_drag.over == window) {
    g_drag.over = nullptr;
    g_drag.effect = kDropNone;
  }
  Targets().erase(window);
}

void RevokeDropTargetRegistrations(DropTarget* target) {
  if (!target) return;
  std::map<Window*, DropTarget*>& targets = Targets();
  // Windows serve only as keys here and are never dereferenced, so entries of dead ones do no
  // harm.
  for (auto it = targets.begin(); it != targets.end();) {
    if (it->second != target) {
      ++it;
      continue;
    }
    if (g_drag.over == it->first) {
      g_drag.over = nullptr;
      g_drag.effect = kDropNone;
    }
    it = targets.erase(it);
  }
}

void EndDropRegistration(Window* window) {
  const auto found = Targets().find(window);
  if (found == Targets().end()) return;
  DropTarget* target = found->second;
  // Erased before OnDragLeave runs, so a call back into this code no longer finds the
  // registration.
  Targets().erase(found);
  // The drag over the window leaves it as it goes.
  if (g_drag.over == window) {
    g_drag.over = nullptr;
    g_drag.effect = kDropNone;
    if (target) target->OnDragLeave(*window);
  }
}

DropTarget* GetDropTarget(Window* window) {
  if (!Alive(window)) return nullptr;
  const auto found = Targets().find(window);
  return found == Targets().end() ? nullptr : found->second;
}

int InputDragMove(const std::vector<std::string>& paths, GdiPoint screen) {
  if (!g_drag.active) {
    g_drag = Drag();
    g_drag.active = true;
  }
  g_drag.paths = paths;
  Window* window = TargetWindowAt(screen);
  // Off all targets both pointers are null and equal, but Alive(null) is false, so this branch
  // still returns and the OnDragOver call below has a window.
  if (window != g_drag.over || !Alive(g_drag.over)) {
    LeaveCurrent();
    if (!window) return kDropNone;
    g_drag.over = window;
    g_drag.effect = GetDropTarget(window)->OnDragEnter(*window, paths, window->ScreenToClient(screen));
    return g_drag.effect;
  }
  g_drag.effect = GetDropTarget(window)->OnDragOver(*window, window->ScreenToClient(screen));
  return g_drag.effect;
}

void InputDragLeave() {
  LeaveCurrent();
  g_drag = Drag();
}

bool InputDrop(GdiPoint screen) {
  if (!g_drag.active) return false;
  Window* window = TargetWindowAt(screen);
  // A copy, so the list survives changes to g_drag while OnDrop runs.
  const std::vector<std::string> paths = g_drag.paths;
  bool taken = false;
  // A target that has not had the enter gets no drop; the window entered before is left instead.
  if (window && window == g_drag.over) {
    taken = GetDropTarget(window)->OnDrop(*window, paths, window->ScreenToClient(screen));
  } else {
    LeaveCurrent();
  }
  g_drag = Drag();
  return taken;
}

std::vector<std::string> ParseUriList(const std::string& text) {
  std::vector<std::string> paths;
  // Some programs end the list with a zero byte, as a C string; that one ends the text.
  size_t size = text.size();
  while (size > 0 && text[size - 1] == '\0') --size;
  size_t start = 0;
  while (start < size) {
    size_t end = text.find('\n', start);
    // A last line without a newline ends at size, which keeps the trailing zero bytes out of it.
    if (end == std::string::npos || end > size) end = size;
    std::string line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    // A zero byte inside a line is refused as an escaped one is: the file system would stop the
    // path at it and see only the folder before it.
    if (line.find('\0') != std::string::npos) continue;
    std::string path;
    if (FilePathOfUri(line, path)) paths.push_back(path);
  }
  return paths;
}

}  // namespace plat
