#pragma once
// Initialises the XML library once, on first use, and terminates it when the program ends.
// Not guarded: the markup is read and written on the user-interface thread only.

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class XMLTranscoder;
XERCES_CPP_NAMESPACE_END

class CxmlPlatformInit {
public:
  // Initialises the library unless that has been done already.
  static void Initialize();
  // Terminates the library when it was initialised; runs when the program exits.
  static void Terminate();
  static bool IsInitialized();
  // The library's ISO-8859-1 transcoder, shared by every conversion: made on first use (which also
  // initialises the library) and released before the library terminates. Null should the library
  // offer none.
  static xercesc::XMLTranscoder* GetLatin1Transcoder();
};
