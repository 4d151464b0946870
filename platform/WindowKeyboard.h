#pragma once
// The keyboard and mouse-button state of the user-interface thread, as the window layer's back
// ends report it: which virtual keys are down. The X11 back end updates it from its events, the
// headless one from injected input.
namespace plat {

// True when the key is down.
bool IsKeyDown(int virtualKey);
void SetKeyDown(int virtualKey, bool down);
// Every key up.
void ResetKeyboard();

}  // namespace plat
