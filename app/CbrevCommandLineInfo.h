#pragma once
// What the wizard's command line says: the host window's handle ("-hwnd N") and the image paths
// to load, in command-line order. The host starts the wizard as
//   velquin -hwnd <window> [file=]PHOTO...
// Each parameter is handed to ParseParam in order. A parameter that begins with a dash is a flag
// (the dash removed); a leading slash is not one, since it begins an absolute path here.
#include <string>
#include <vector>

#include "core/CtbString.h"

class CbrevCommandLineInfo {
 public:
  CbrevCommandLineInfo() = default;
  virtual ~CbrevCommandLineInfo() = default;

  // One parameter: a flag "hwnd" (any case) makes the next parameter the handle; the parameter
  // after it (flag or not) is read as a decimal handle (its leading digits; none read as 0);
  // anything else is an image path, "file=" (exact case) removed from its front.
  virtual void ParseParam(const CtbString& text, bool isFlag, bool isLast);
  // Splits the program's arguments (the program name first) into parameters and parses each.
  void ParseCommandLine(const std::vector<std::string>& arguments);

  std::vector<CtbString> files;
  int fileCount = 0;
  int hostWindow = 0;
  bool expectHandle = false;
};
