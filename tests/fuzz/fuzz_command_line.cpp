// The wizard's command line as its host starts it: the input is split at zero bytes into the
// program's arguments. Every photo path read from it must name the same file when turned back into
// a native path: a file name is bytes, and one that is not valid text in the user's encoding must
// not become another name, or none.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CbrevCommandLineInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments{"velquin"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  arguments.push_back(current);
  CbrevCommandLineInfo info;
  info.ParseCommandLine(arguments);
  if (info.fileCount != static_cast<int>(info.files.size())) std::abort();
  // The arguments that were read as photos, in order: those that are neither a flag naming the
  // handle nor the handle after it.
  std::vector<std::string> expected;
  bool handleNext = false;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool flag = !argument.empty() && argument[0] == '-';
    if (flag && CtbString(argument.c_str() + 1).EqualsNoCase(CtbString("hwnd"))) {
      handleNext = true;
      continue;
    }
    if (handleNext) {
      handleNext = false;
      continue;
    }
    std::string path = flag ? argument.substr(1) : argument;
    if (path.compare(0, 5, "file=") == 0) path = path.substr(5);
    expected.push_back(path);
  }
  if (expected.size() != info.files.size()) std::abort();
  for (size_t k = 0; k < expected.size(); ++k)
    if (info.files[k].ToStdString() != expected[k]) std::abort();
  return 0;
}
