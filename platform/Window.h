#pragma once
// The window layer: a tree of windows (WindowTree.h), one message queue per thread with timers on
// the platform clock, which tests can drive, mouse capture, keyboard focus and injected input
// (WindowSystem.h), and back ends that show top-level windows and feed input (WindowBackend.h):
// the headless one keeps everything in memory, where tests inject input and read the painted
// images (WindowHeadless.h); the X11 one shows real windows (WindowX11.h).
#include "platform/WindowBackend.h"
#include "platform/WindowHeadless.h"
#include "platform/WindowSystem.h"
#include "platform/WindowTree.h"
