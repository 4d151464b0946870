#pragma once
// Initialises the XML library once, on first use, and terminates it when the program ends.
// Not guarded: the markup is read and written on the user-interface thread only.

class CxmlPlatformInit {
public:
  // Initialises the library unless that has been done already.
  static void Initialize();
  // Terminates the library when it was initialised; runs when the program exits.
  static void Terminate();
  static bool IsInitialized();
};
