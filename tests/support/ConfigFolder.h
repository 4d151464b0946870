#pragma once
// Points the settings folder (profiles, registry, preferences) at a fresh temporary folder for its
// lifetime, so that a test neither reads nor writes the user's settings; the previous setting is
// put back at the end.
#include <cstdlib>
#include <string>

#include "tests/support/TempFolder.h"

namespace testsupport {

class ConfigFolder {
 public:
  ConfigFolder() {
    if (const char* old = std::getenv("VELQUIN_CONFIG_DIR")) m_old = old, m_had = true;
    setenv("VELQUIN_CONFIG_DIR", m_folder.Path().c_str(), 1);
  }
  ~ConfigFolder() {
    if (m_had) setenv("VELQUIN_CONFIG_DIR", m_old.c_str(), 1);
    else unsetenv("VELQUIN_CONFIG_DIR");
  }
  ConfigFolder(const ConfigFolder&) = delete;
  ConfigFolder& operator=(const ConfigFolder&) = delete;

  const std::string& Path() const { return m_folder.Path(); }

 private:
  TempFolder m_folder;
  std::string m_old;
  bool m_had = false;
};

}  // namespace testsupport
