// The wizard: started by its host program as
//   velquin -hwnd <host window> [file=]PHOTO...
// it opens its 600-by-480 window above the host's window on the X display and ends when the user
// quits. Without a usable host window it says "Unable to find host application." and ends with
// status 1 before anything is made; it also ends with 1 when start-up fails.
#include <memory>
#include <string>
#include <vector>

#include "app/CbrevApp.h"
#include "platform/Window.h"
#include "platform/WindowX11.h"
#include "widgets/CtwFileChooser.h"

int main(int argc, char** argv) {
  plat::WindowSystem& system = plat::WindowSystem::Current();
  // Without a display the host's window cannot be there either: the windowless back end then
  // lets start-up say so.
  if (std::unique_ptr<plat::X11Backend> x11 = plat::X11Backend::Open(system)) {
    system.SetBackend(std::move(x11));
    // The open and save dialogs are made of the program's own widgets on X.
    RegisterWidgetFileChooser();
  }
  int status = 1;
  {
    CbrevApp app;
    app.SetArguments(std::vector<std::string>(argv, argv + argc));
    app.InitInstance();
    status = app.GetExitCode();
  }
  system.SetBackend(nullptr);
  return status;
}
