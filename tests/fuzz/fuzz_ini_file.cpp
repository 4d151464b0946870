// Settings files of the INI kind (skin files): the input parsed as a file's text and read back.
#include <cstdint>
#include <string_view>

#include "platform/PlatIniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::IniFile ini;
  ini.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const char* section : {"Buttons", "Scrollbar", "Colours"}) {
    ini.GetString(section, "Bitmap", "", 256);
    ini.GetInt(section, "FrameCount", -1);
    ini.HasKey(section, "TopHeight");
  }
  return 0;
}
