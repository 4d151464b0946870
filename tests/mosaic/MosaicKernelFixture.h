#pragma once
// The mosaic kernel bound beside the main kernel, with the engine's progress and image interfaces
// supplied by the test fakes, as the application kernel supplies the real ones. The kernel owns the
// actions. Views of the synthetic world serve as shot images.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CtbBuiltInMessages.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "kernel/CtbDataRejectedNotifier.h"
#include "kernel/CtbDataServer.h"
#include "kernel/CtbKernel.h"
#include "kernel/CtbKernelNotifiers.h"
#include "mosaic/CmosKernel.h"
#include "mosaic/CmosKernelNotifiers.h"
#include "tests/stitch/ShotStitchingTestRig.h"
#include "tests/support/DataServerRequests.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/SceneCameraParameters.h"

namespace mosaictest {

class TestMosaicKernel : public CmosKernel,
                         public testsupport::RecordingProgress,
                         public testsupport::FakeImageSource {
 public:
  explicit TestMosaicKernel(int stopAtQuestion = -1) : testsupport::RecordingProgress(stopAtQuestion) {}
};

struct Heard {
  int domain;
  int type;
  std::string text;
};

// Keeps the kernel's notices; answers a force-stitch question with `forceAnswer`.
class Listener : public CtbSubscriber {
 public:
  Listener() {
    for (int domain : {kCmosStitchDomain, kCmosShotEqualizedDomain, kCmosSpecialModeDomain, kCmosForceStitchDomain,
                       kCmosHotSpotDomain, CtbDataRejectedNotifier::kDomain, kCtbMessagePromptDomain})
      Subscribe(domain);
  }
  void Notify(CtbNotifier* notifier) override {
    Heard heard{notifier->domain, notifier->type, {}};
    if (auto* rejected = dynamic_cast<CtbDataRejectedNotifier*>(notifier))
      heard.text = rejected->GetMessage().ToStdString();
    if (auto* prompt = dynamic_cast<CtbMessagePromptNotifier*>(notifier)) heard.text = prompt->m_text.ToStdString();
    if (auto* force = dynamic_cast<CmosForceStitchNotifier*>(notifier)) force->answer = forceAnswer;
    heard_.push_back(heard);
  }
  int Count(int domain) const {
    int n = 0;
    for (const Heard& h : heard_) n += h.domain == domain ? 1 : 0;
    return n;
  }
  std::vector<std::string> Texts(int domain) const {
    std::vector<std::string> texts;
    for (const Heard& h : heard_)
      if (h.domain == domain) texts.push_back(h.text);
    return texts;
  }
  void Clear() { heard_.clear(); }

  bool forceAnswer = false;

 private:
  std::vector<Heard> heard_;
};

class MosaicKernelTest : public testing::Test {
 protected:
  MosaicKernelTest() : kernel(false) {
    RegisterDefaultMessages();
    kernel.SetActionOwner(&mosaic);
    kernel.Bind(&kernel, &server, nullptr);
    mosaic.Bind(&kernel, &server, nullptr);
  }

  CtbDatabase& Database() { return *kernel.GetDatabase(); }

  // A stitch with the given focal, filed and selected.
  CtbStitch* FileStitch(double focal) {
    auto* stitch = new CtbStitch();
    stitch->focal = focal;
    stitch->panoramaCamera.focal = focal;
    const int id = Database().AddStitch(stitch, false);
    stitch->id = id;
    Database().Select(id);
    return stitch;
  }

  // A shot of the view's size with the given camera in frame 0, its image the view of the world.
  int FileView(const testsupport::SceneCamera& view, const CtbCameraParameters& camera, bool withImage = true) {
    auto* shot = new CtbShot();
    shot->SetImageSize(view.width, view.height);
    shot->GetCamera().SetFrame(0, camera);
    const int id = Database().AddShot(shot, false);
    shot->id = id;
    if (withImage) mosaic.SetShotImage(id, stitchtest::World().RenderGrey(view));
    return id;
  }

  void SelectShots(std::initializer_list<int> ids) {
    Database().ClearSelection(kElementKindShot);
    for (int id : ids) Database().AddToSelection(id);
  }

  CtbDataControl Query(CtbDataId id, intptr_t callerData = -1) { return server.QueryData(id, callerData); }
  void Set(CtbDataId id, double value) { testsupport::SendDouble(server, id, value); }
  void SetInt(CtbDataId id, int value) { testsupport::SendInt(server, id, value); }
  void SetUInt(CtbDataId id, uint32_t value) { testsupport::SendUInt(server, id, value); }

  CtbDataServer server;
  CtbKernel kernel;
  TestMosaicKernel mosaic;
  Listener listener;
};

}  // namespace mosaictest
