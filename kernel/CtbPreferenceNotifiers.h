#pragma once
// The notices of the preferences domain. The preferences kernel builds each on its stack and
// publishes it at once; views subscribe to the types they redraw on.
#include <cstdint>
#include <set>

#include "core/CtbNotifier.h"
#include "core/CtbString.h"

constexpr int32_t kCtbPreferencesDomain = 1000001;

// The preferences file's path changed (or a file was loaded under a new path).
class CtbPreferencesNameChangedNotifier : public CtbNotifier {
 public:
  CtbPreferencesNameChangedNotifier() : CtbNotifier(kCtbPreferencesDomain, 1) {}
};

// The preferences could not be written to `path`. A subscriber may put another path in its place
// to have the save tried there, or empty it to give up.
class CtbPreferencesSaveImpossibleNotifier : public CtbNotifier {
 public:
  explicit CtbPreferencesSaveImpossibleNotifier(const CtbString& path)
      : CtbNotifier(kCtbPreferencesDomain, 2), m_path(path) {}
  const CtbString& GetPath() const { return m_path; }
  void SetPath(const CtbString& path) { m_path = path; }

 private:
  CtbString m_path;
};

class Ctb2DPrefsChangeNotifier : public CtbNotifier {
 public:
  Ctb2DPrefsChangeNotifier() : CtbNotifier(kCtbPreferencesDomain, 3) {}
};

class Ctb3DPrefsChangeNotifier : public CtbNotifier {
 public:
  Ctb3DPrefsChangeNotifier() : CtbNotifier(kCtbPreferencesDomain, 4) {}
};

class Ctb2DTexturePrefsChangeNotifier : public CtbNotifier {
 public:
  Ctb2DTexturePrefsChangeNotifier() : CtbNotifier(kCtbPreferencesDomain, 5) {}
};

class Ctb3DTexturePrefsChangeNotifier : public CtbNotifier {
 public:
  Ctb3DTexturePrefsChangeNotifier() : CtbNotifier(kCtbPreferencesDomain, 6) {}
};

class CtbObjectTransparencyPrefsChangeNotifier : public CtbNotifier {
 public:
  CtbObjectTransparencyPrefsChangeNotifier() : CtbNotifier(kCtbPreferencesDomain, 7) {}
};

// Scene-graph display preferences changed; the set names which, by item number (see
// CtbPreferencesKernel::SceneGraphItemKey).
class CtbSgPrefsChangeNotifier : public CtbNotifier {
 public:
  CtbSgPrefsChangeNotifier() : CtbNotifier(kCtbPreferencesDomain, 8) {}
  void Add(int32_t item) { m_items.insert(item); }
  bool IsEmpty() const { return m_items.empty(); }
  const std::set<int32_t>& GetItems() const { return m_items; }

 private:
  std::set<int32_t> m_items;
};

class CtbObjectTexturePrefsChangeNotifier : public CtbNotifier {
 public:
  CtbObjectTexturePrefsChangeNotifier() : CtbNotifier(kCtbPreferencesDomain, 9) {}
};
