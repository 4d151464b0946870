#pragma once
// Shared pieces of the movie tests: the independent atom reader, ffprobe, test images and a
// settings kernel bound to its own preferences.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/CtbBuiltInMessages.h"
#include "image/CtbImage.h"
#include "kernel/CtbDataServer.h"
#include "kernel/CtbPreferencesKernel.h"
#include "publish/CqtPrefsKernel.h"
#include "tests/support/TempFolder.h"

namespace publishtest {

// What the independent reader (tests/tools/qt_atom_reader.py) says about a movie file.
inline std::string AtomReport(const std::string& path) {
  int status = 0;
  std::string out = testsupport::RunCommand(std::string("PYTHONIOENCODING=utf-8 python3 '") + VELQUIN_SOURCE_DIR +
                                                "/tests/tools/qt_atom_reader.py' '" + path + "' 2>&1",
                                            &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

inline bool HasLine(const std::string& report, const std::string& line) { return testsupport::HasLine(report, line); }

// The value after "<prefix>" on the first line starting with it; "" when none.
inline std::string ValueOf(const std::string& report, const std::string& prefix) {
  for (const std::string& l : testsupport::OutputLines(report))
    if (l.rfind(prefix, 0) == 0) return l.substr(prefix.size());
  return "";
}

inline double NumberOf(const std::string& report, const std::string& prefix) {
  std::string text = ValueOf(report, prefix);
  EXPECT_FALSE(text.empty()) << prefix << "\n" << report;
  return text.empty() ? -1e9 : std::stod(text);
}

inline int CountLinesStartingWith(const std::string& report, const std::string& prefix) {
  int count = 0;
  for (const std::string& l : testsupport::OutputLines(report))
    if (l.rfind(prefix, 0) == 0) ++count;
  return count;
}

// The names in a folder.
inline std::set<std::string> FolderEntries(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
  }
  return names;
}

// An RGBA image whose colour tells where a pixel is: red grows to the right, green downwards, blue
// is constant.
inline std::unique_ptr<CtbImageT<CtbRGBA>> Gradient(int width, int height) {
  auto image = std::make_unique<CtbImageT<CtbRGBA>>(width, height);
  for (int y = 0; y < height; ++y) {
    CtbRGBA* row = image->Row(y);
    for (int x = 0; x < width; ++x)
      row[x] = CtbRGBA(uint8_t(x * 255 / std::max(1, width - 1)), uint8_t(y * 255 / std::max(1, height - 1)), 90, 255);
  }
  return image;
}

// A settings kernel bound to a preferences kernel of its own, and the data server they answer on.
class BoundSettings : public testing::Test {
 protected:
  BoundSettings() {
    RegisterDefaultMessages();
    preferences.Bind(nullptr, &server, &preferences);
    settings.Bind(nullptr, &server, &preferences);
  }
  CtbPreferences& Live() { return preferences.GetLivePreferences(); }

  testsupport::TempFolder folder;
  CtbDataServer server;
  CtbPreferencesKernel preferences;
  CqtPrefsKernel settings;
};

}  // namespace publishtest
