// The application's profile: the input as its file, loaded, read and saved. Every value read must
// be written back whole: saving what the saved file loads gives the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/FuzzInput.h"
#include "ui/CtkProfile.h"

namespace {

// Loads the file and saves it with one value changed; false when either fails.
bool LoadAndSave(const std::string& path) {
  CtkProfile profile(path);
  if (!profile.Load()) return false;
  profile.GetString(CtbString("Settings"), CtbString("Preferences File"), CtbString(""));
  profile.GetInt(CtbString("Frame"), CtbString("Width"), 0);
  return profile.WriteInt(CtbString("Frame"), CtbString("Width"), 640);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = fuzzinput::InputFile().Write(data, size);
  if (!LoadAndSave(path)) return 0;
  const std::string first = fuzzinput::FileBytes(path);
  if (!LoadAndSave(path)) std::abort();
  if (fuzzinput::FileBytes(path) != first) std::abort();
  return 0;
}
