#pragma once
// A preferences kernel bound to a data server, with recorders of the preference notices, the
// refused-value notices and the change notices that reach the widget side.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/CtbNotifier.h"
#include "kernel/CtbDataRejectedNotifier.h"
#include "kernel/CtbDataServer.h"
#include "kernel/CtbPreferenceNotifiers.h"
#include "kernel/CtbPreferencesKernel.h"
#include "kernel/CtbWidgetServer.h"
#include "tests/support/DataServerRequests.h"
#include "tests/support/TempFolder.h"

namespace prefstest {

// The preference notices in the order they came, by type; the scene-graph sets beside them.
class PreferenceNotices : public CtbSubscriber {
 public:
  PreferenceNotices() { Subscribe(kCtbPreferencesDomain); }
  void Notify(CtbNotifier* notifier) override {
    types.push_back(notifier->type);
    if (auto* sg = dynamic_cast<CtbSgPrefsChangeNotifier*>(notifier)) items.push_back(sg->GetItems());
  }
  std::vector<int32_t> types;
  std::vector<std::set<int32_t>> items;
};

class RefusedValues : public CtbSubscriber {
 public:
  RefusedValues() { Subscribe(CtbDataRejectedNotifier::kDomain); }
  void Notify(CtbNotifier* notifier) override {
    auto* refused = static_cast<CtbDataRejectedNotifier*>(notifier);
    messages.push_back(refused->GetMessage().ToStdString());
    ids.push_back(refused->GetDataId());
  }
  std::vector<std::string> messages;
  std::vector<CtbDataId> ids;
};

// The ids of the value and command change notices, in order.
class ChangeNotices : public CtbWidgetServer {
 public:
  void OnDataChanged(CtbDataId id, int32_t flags) override {
    ids.push_back(id);
    EXPECT_EQ(flags, 31);
  }
  void UpdateWidgets(CtbDataId, int32_t) override {}
  std::vector<CtbDataId> ids;
};

class BoundPreferences : public testing::Test {
 protected:
  BoundPreferences() {
    widgets.SetDataServer(&server);
    kernel.Bind(nullptr, &server, &kernel);
  }

  void SetInt(CtbDataId id, int32_t value) { testsupport::SendInt(server, id, value); }
  void SetUInt(CtbDataId id, uint32_t value) { testsupport::SendUInt(server, id, value); }
  void SetDouble(CtbDataId id, double value) { testsupport::SendDouble(server, id, value); }
  void SetChar(CtbDataId id, bool value) { testsupport::SendChar(server, id, value); }
  void SetText(CtbDataId id, const char* text) { testsupport::SendText(server, id, text); }
  void SetCallerData(CtbDataId id, intptr_t data) {
    CtbDataControl control;
    control.Init(id, -1, data);
    server.SetData(control);
  }
  CtbDataControl Query(CtbDataId id, bool limits = false) {
    CtbDataControl control;
    control.Init(id);
    if (limits) control.SetRequest(CtbDataControl::kWantsIntLimits);
    server.GetData(control);
    return control;
  }
  void ClearRecords() {
    notices.types.clear();
    notices.items.clear();
    widgets.ids.clear();
    refused.messages.clear();
    refused.ids.clear();
  }

  testsupport::TempFolder folder;
  CtbDataServer server;
  ChangeNotices widgets;
  CtbPreferencesKernel kernel;
  PreferenceNotices notices;
  RefusedValues refused;
};

}  // namespace prefstest
