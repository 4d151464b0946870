#pragma once
// The keyboard and mouse-button state of the user-interface thread, as the window layer's back
// ends report it: which virtual keys are down. The X11 back end updates it from its events, the
// headless one from injected input.
#include <cstdint>

namespace plat {

// True when the key is down.
bool IsKeyDown(int virtualKey);
void SetKeyDown(int virtualKey, bool down);
// Every key up.
void ResetKeyboard();

// The key that types a character on the keyboard layout (US): the virtual key in the low byte and
// the shift state in the high byte (1 Shift); -1 when no key types it.
int16_t KeyScan(char character);

}  // namespace plat
