#pragma once
// The shot kernel bound as the application binds it: the main kernel with itself as main kernel, the
// shot kernel beside it on the same data server, and the shot kernel as the owner of every action
// (the application kernel, which derives from it, is). A recorder keeps every notice the kernels
// publish in the domains the tests read.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/CtbBuiltInMessages.h"
#include "core/CtbNotifier.h"
#include "database/CtbCameraDevice.h"
#include "database/CtbDatabase.h"
#include "database/CtbMask.h"
#include "database/CtbPolygon2D.h"
#include "database/CtbShot.h"
#include "kernel/CtbDataRejectedNotifier.h"
#include "kernel/CtbDataServer.h"
#include "kernel/CtbKernel.h"
#include "kernel/CtbKernelNotifiers.h"
#include "mosaic/CshotKernel.h"
#include "mosaic/CshotKernelNotifiers.h"

namespace shottest {

struct Notice {
  int domain;
  int type;
  std::set<int> ids;
  std::map<int, int> previousCodes;
  std::string text;
};

class NoticeRecorder : public CtbSubscriber {
 public:
  NoticeRecorder() {
    for (int domain : {kCtbShotDomain, kCshotPolygon2DDomain, CtbDataRejectedNotifier::kDomain,
                       kCtbMessagePromptDomain, kCtbShotNotFoundDomain, kCtbSelectionDomain})
      Subscribe(domain);
  }

  void Notify(CtbNotifier* notifier) override {
    Notice notice{notifier->domain, notifier->type, {}, {}, {}};
    if (auto* shot = dynamic_cast<CtbShotNotifier*>(notifier)) notice.ids = shot->ids;
    if (auto* change = dynamic_cast<CtbShotTransformationChangeNotifier*>(notifier))
      notice.previousCodes = change->previousCodes;
    if (auto* rejected = dynamic_cast<CtbDataRejectedNotifier*>(notifier))
      notice.text = rejected->GetMessage().ToStdString();
    if (auto* prompt = dynamic_cast<CtbMessagePromptNotifier*>(notifier)) notice.text = prompt->m_text.ToStdString();
    if (auto* missing = dynamic_cast<CtbShotNotFoundNotifier*>(notifier)) {
      notice.text = missing->text.ToStdString();
      if (!replacement.empty()) {
        missing->text = CtbString(replacement);
        missing->answered = true;
      }
    }
    notices.push_back(notice);
  }

  // The notices of one domain and type, in order.
  std::vector<Notice> Of(int domain, int type) const {
    std::vector<Notice> found;
    for (const Notice& n : notices)
      if (n.domain == domain && n.type == type) found.push_back(n);
    return found;
  }
  int Count(int domain, int type) const { return static_cast<int>(Of(domain, type).size()); }
  void Clear() { notices.clear(); }

  std::vector<Notice> notices;
  // Offered for a missing image file when not empty.
  std::string replacement;
};

inline CtbCameraParameters Parameters(double focal, double distortion = 0.0) {
  CtbCameraParameters p;
  p.focal = focal;
  p.distortion = distortion;
  return p;
}

class ShotKernelTest : public testing::Test {
 protected:
  ShotKernelTest() : kernel(false) {
    RegisterDefaultMessages();
    kernel.SetActionOwner(&shots);
    kernel.Bind(&kernel, &server, nullptr);
    shots.Bind(&kernel, &server, nullptr);
  }

  CtbDatabase& Database() { return *kernel.GetDatabase(); }

  // A shot of the given size with camera parameters for frame 0 and an empty contour mask, filed
  // directly (not through an action).
  int FileShot(int width, int height, double focal = 1000.0) {
    auto* shot = new CtbShot();
    shot->SetImageSize(width, height);
    shot->GetCamera().SetFrame(0, Parameters(focal));
    shot->SetMask(new CtbMaskContour(width, height, 8));
    const int id = Database().AddShot(shot, false);
    shot->id = id;
    return id;
  }

  int FileDevice(int width = 0, int height = 0) {
    auto* device = new CtbCameraDevice();
    device->SetImageSize(width, height);
    const int id = Database().AddCameraDevice(device, false);
    device->id = id;
    return id;
  }

  // A square polygon at (x, y) of side 10.
  static CtbPolygon2D* Square(double x, double y) {
    auto* polygon = new CtbPolygon2D();
    polygon->AppendNode({x, y});
    polygon->AppendNode({x + 10, y});
    polygon->AppendNode({x + 10, y + 10});
    polygon->AppendNode({x, y + 10});
    return polygon;
  }

  CtbShot* Shot(int id) { return Database().GetShot(id); }
  CtbPolygon2D* Polygon(int id) { return dynamic_cast<CtbPolygon2D*>(Database().GetContour(id)); }
  CtbMaskContour* Mask(int shotId) { return dynamic_cast<CtbMaskContour*>(Shot(shotId)->GetMask()); }

  static std::vector<CtbVect2<double>> Nodes(const CtbPolygon2D& polygon) {
    std::vector<CtbVect2<double>> nodes;
    for (int i = 0; i < polygon.GetNodeCount(); ++i) nodes.push_back(polygon.GetNode(i));
    return nodes;
  }
  static std::vector<bool> Flags(const CtbPolygon2D& polygon) {
    std::vector<bool> flags;
    for (int i = 0; i < polygon.GetNodeCount(); ++i) flags.push_back(polygon.IsNodeSelected(i));
    return flags;
  }

  void SelectShots(std::initializer_list<int> ids) {
    Database().ClearSelection(kElementKindShot);
    for (int id : ids) Database().AddToSelection(id);
  }

  CtbDataControl Query(CtbDataId id, intptr_t callerData = -1) { return server.QueryData(id, callerData); }
  void SetDouble(CtbDataId id, double value, intptr_t callerData = -1) {
    CtbDataControl control;
    control.Init(id, -1, callerData);
    control.SetDouble(value);
    server.SetData(control);
  }
  void SetUInt(CtbDataId id, uint32_t value, intptr_t callerData = -1) {
    CtbDataControl control;
    control.Init(id, -1, callerData);
    control.SetUInt(value);
    server.SetData(control);
  }

  CtbDataServer server;
  CtbKernel kernel;
  CshotKernel shots;
  NoticeRecorder recorder;
};

}  // namespace shottest
