#pragma once
// Stand-ins for the kernel's database handlers and the loader's mesh factory: each records what it was
// asked, and the factory counts its calls.
#include <vector>

#include "database/CtbDatabaseHandlers.h"
#include "database/CtbEntity.h"
#include "database/CtbShot.h"

namespace testsupport {

class FakeCreateShotHandler : public CtbCreateShotHandler {
 public:
  CtbShot* CreateShot() override {
    ++created;
    return new CtbShot();
  }
  int created = 0;
};

class FakeShotLoadedHandler : public CtbShotLoadedHandler {
 public:
  bool OnShotLoaded(CtbShot* shot, const CtbString&, const CtbString&, const CtbString&) override {
    loaded.push_back(shot);
    return true;
  }
  std::vector<CtbShot*> loaded;
};

class FakeDisplayMessageHandler : public CtbDisplayMessageHandler {
 public:
  void DisplayMessage(int number) override { messages.push_back(number); }
  std::vector<int> messages;
};

// A mesh factory that builds a plain entity for any element, passing the value on as the entity's
// name, and fails (null) for value -1.
struct FakeMeshFactory {
  static inline int calls = 0;
  static CtbEntity* Build(CxmlElement*, int value) {
    ++calls;
    if (value == -1) return nullptr;
    auto* entity = new CtbEntity();
    entity->SetName(CtbString().FormatInt(value));
    return entity;
  }
};

}  // namespace testsupport
