// From "Process >" on the load page to the Publish page, in the wizard's window on the headless
// window system, beside the windowless stitch of the same photos (the load page's stitch run as the
// windowless tool makes it: stitch, equalise, the publish page's preview). The photos are 8 synthetic
// views of 1280 x 960 in one row, 34 degrees apart, JPEG files loaded on the load page before the
// clock starts; the default settings (high definition off: the shots are stitched at the working
// size of 640 x 480).
//
// Counters, in seconds of wall time a run:
// - "Wizard": "initialise" from the click to the automatic stitch's start (the progress page shown,
//   its sample picture, the stitch's preparation), "prepare" the shots' matching data, "place" the
//   linking and placing of every photo up to the fine tuning, "fineTune" the fine tuning to the end
//   of the stitch, "equalise" up to "Rendering", "render" the publish page's preview and
//   "publish" from there until the Publish page shows. Across the stages: "turn" the time the
//   mosaic kernel spends turning the stitch's view towards each placed photo, "previews" the
//   previews the progress page renders (each photo placed, each adjustment, the end of the fine
//   tuning), "progressNotices" the progress checks it follows (each a tick of the page).
// - "Windowless": "stitch" (the preparation and the automatic stitch), "equalise", "render".
// - Both: "total"; the wizard's also "xWindowless", its total over the windowless one measured in
//   the same process just before (the best of its runs so far).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "app/CbrevApp.h"
#include "app/CbrevDlg.h"
#include "app/CbrevDoc.h"
#include "app/CbrevLoadFiles.h"
#include "app/CbrevLoadGrid.h"
#include "app/CbrevRegistry.h"
#include "app/CbrevRenderReceiver.h"
#include "app/CbrevResources.h"
#include "app/CbrevStitchRun.h"
#include "app/CbrevStitchWatcher.h"
#include "app/pages/CbrevModalWidget.h"
#include "app/pages/CbrevPage.h"
#include "app/pages/CbrevPageLoad.h"
#include "bench/BenchFolder.h"
#include "bench/BenchWizardRun.h"
#include "bench/BenchRowViews.h"
#include "core/CtbBuiltInMessages.h"
#include "core/CtbMessageServer.h"
#include "core/CtbNotifier.h"
#include "image/io/CtbJpegSaver.h"
#include "kernel/CtbKernelNotifiers.h"
#include "kernel/CtbPreferencesKernel.h"
#include "kernel/CtbProgressKernel.h"
#include "mosaic/CmosKernelNotifiers.h"
#include "mosaic/CmosRenderNotifiers.h"
#include "platform/PlatMessagePrompter.h"
#include "platform/PlatRecentDocuments.h"
#include "platform/PlatRegistry.h"
#include "platform/Window.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtkMessageFilter.h"
#include "ui/CtkMouseTracker.h"
#include "ui/CtxWidgetServer.h"
#include "widgets/CtwButton.h"
#include "widgets/CtwWidget.h"
#include "widgets/CtwWidgetSet.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The photos, once, as JPEG files in a folder of their own (removed when the benchmark ends).
struct Photos {
  bench::TemporaryFolder temporary{"velquin-wizard-process"};
  std::filesystem::path folder = temporary.path;
  std::list<CtbString> paths;
  Photos() {
    if (folder.empty()) return;
    constexpr int kWidth = 1280, kHeight = 960, kCount = 8;
    const double focal = benchrow::Focal(kWidth);
    const testsupport::SyntheticWorld world = benchrow::World(focal);
    CtbJPGSaver saver(92);
    for (int i = 0; i < kCount; ++i) {
      const std::unique_ptr<CtbImageT<CtbColor>> image =
          world.RenderColour(benchrow::View(i, kWidth, kHeight, 34, focal));
      const std::string path = (folder / ("view-" + std::to_string(i + 1) + ".jpg")).string();
      if (image && saver.Save(image.get(), path)) paths.push_back(CtbString(path));
    }
  }
};

const Photos& ThePhotos() {
  static Photos photos;
  return photos;
}

using benchwizard::DefaultAnswers;
using benchwizard::RunSettings;
using benchwizard::WizardHost;

// Where a wizard run spends its time: the stage borders from the notices, the turns of the stitch's
// view, the previews the progress page renders and the progress checks it follows. "Before" takes
// the notices that open a stage, "After" those that close one.
class StageClock {
 public:
  enum Stage { kInitialise, kPrepare, kPlace, kFineTune, kEqualise, kRender, kPublish, kStages };
  static constexpr const char* kNames[kStages] = {"initialise", "prepare", "place", "fineTune",
                                                  "equalise", "render", "publish"};

  // The notices that open a stage, the turns and the previews.
  class Before : public CtbSubscriber {
   public:
    explicit Before(StageClock& clock) : clock_(clock) {
      for (int type : {0, 1, 2, 3, 5, 6, 7, 8}) Subscribe(kCmosAutoStitchDomain, type);
      Subscribe(kCmosRenderedDomain, 1);
      Subscribe(kCtbProgressDomain, 0);
      Subscribe(kCtbProgressDomain, 1);
      Subscribe(kCmosStitchDomain, 0);
    }
    void Notify(CtbNotifier* notice) override { clock_.Enter(*notice); }

   private:
    StageClock& clock_;
  };
  // The notices that close a stage.
  class After : public CtbSubscriber {
   public:
    explicit After(StageClock& clock) : clock_(clock) {
      Subscribe(kCmosAutoStitchDomain);
      Subscribe(kCmosRenderedDomain);
      Subscribe(kCtbProgressDomain);
    }
    void Notify(CtbNotifier* notice) override { clock_.Leave(*notice); }

   private:
    StageClock& clock_;
  };

  void Start() {
    start_ = Clock::now();
    stageStart_ = start_;
    stage_ = kInitialise;
  }
  void Finish() { Mark(kStages); }

  double stages[kStages] = {};
  double turn = 0;
  int previews = 0, progressNotices = 0;

 private:
  void Mark(int next) {
    if (next <= stage_) return;
    const Clock::time_point now = Clock::now();
    stages[stage_] += std::chrono::duration<double>(now - stageStart_).count();
    // Stages a run skipped count nothing.
    stage_ = Stage(next);
    stageStart_ = now;
  }
  void Enter(const CtbNotifier& n) {
    if (n.domain == kCmosStitchDomain) {
      // A turn is the run of stitch changes right before a photo is announced placed; a change
      // that another step published starts no turn until then.
      const Clock::time_point now = Clock::now();
      if (!turning_ || std::chrono::duration<double>(now - lastChange_).count() > 0.1) turnStart_ = now;
      lastChange_ = now;
      turning_ = true;
      return;
    }
    if (n.domain == kCmosAutoStitchDomain) {
      if (n.type == 0) Mark(kPrepare);
      if (n.type == 2 && turning_) {
        turn += Since(turnStart_);
        turning_ = false;
      }
      if (n.type == 2 || n.type == 3 || n.type == 8) ++previews;
      if (n.type == 5) Mark(kFineTune);
    }
    if (n.domain == kCtbProgressDomain && n.type == 1) {
      const auto* status = dynamic_cast<const CtbStatusNotifier*>(&n);
      if (status && status->m_textSet && status->m_text == CtbMessageServer::GetInstance().GetMessage(20000505))
        Mark(kRender);
    }
    if (n.domain == kCtbProgressDomain && n.type == 0) ++progressNotices;
  }
  void Leave(const CtbNotifier& n) {
    if (n.domain == kCmosAutoStitchDomain && n.type == 1) {
      // The last shot prepared: the linking begins.
      if (++prepared_ >= 8) Mark(kPlace);
    }
    if (n.domain == kCmosAutoStitchDomain && n.type == 8) Mark(kEqualise);
    if (n.domain == kCmosRenderedDomain && n.type == 1 && g_renderDestination == CbrevRenderReceiver::kPreview)
      Mark(kPublish);
  }

  Clock::time_point start_, stageStart_, turnStart_, lastChange_;
  Stage stage_ = kInitialise;
  int prepared_ = 0;
  bool turning_ = false;
};

double g_bestWindowless = 0;

// Dispatches what is pending as the dialog's loop does, with the hover tracking after it.
void Pump() {
  plat::WindowSystem& system = plat::WindowSystem::Current();
  for (int round = 0; round < 2; ++round) {
    plat::WindowMessage m;
    while (system.PeekMessage(m))
      if (!CtkPreTranslateMessage(m)) system.DispatchMessage(m);
    CtkMouseTracker::TrackMouse();
  }
}

// A left click at the middle of a widget, through the window system's input.
void Click(CtwWidget& widget) {
  plat::WindowSystem& system = plat::WindowSystem::Current();
  const plat::GdiBox c = widget.GetWindow()->GetClientRect();
  const plat::GdiPoint s = widget.GetWindow()->ClientToScreen({(c.left + c.right) / 2, (c.top + c.bottom) / 2});
  system.InputMouseMove(s);
  Pump();
  system.InputButton(0, true, s);
  Pump();
  system.InputButton(0, false, s);
  Pump();
}

void Windowless(benchmark::State& state) {
  const Photos& photos = ThePhotos();
  if (photos.paths.size() != 8) {
    state.SkipWithError("the photos could not be written");
    return;
  }
  RunSettings settings{ThePhotos().folder};
  CtbPreferencesKernel preferences;
  double stitch = 0, equalise = 0, render = 0, total = 0;
  for (auto _ : state) {
    CbrevDoc doc(preferences);
    CqlkKernel& kernel = doc.GetKernel();
    kernel.LoadImages(photos.paths, 0, false);
    CqlShotPairList pairs;
    CbrevLoadGrid::PrepareOneRow(doc, pairs);
    CbrevRenderReceiver preview(doc, CbrevRenderReceiver::kPreview);
    CbrevStitchRun run(doc);
    CbrevStitchWatcher watcher(doc);
    kernel.SetAnimationFrameMilliseconds(0);
    const Clock::time_point start = Clock::now();
    run.Prepare();
    const int result = run.Stitch(pairs);
    const double s = Since(start);
    Clock::time_point stage = Clock::now();
    run.Equalize();
    const double e = Since(stage);
    stage = Clock::now();
    const bool rendered = run.RenderPreview() && preview.HasImage();
    const double r = Since(stage);
    const double t = Since(start);
    state.SetIterationTime(t);
    if (result != CbrevStitchRun::kDone || !rendered) {
      state.SkipWithError("the photos were not stitched");
      return;
    }
    stitch += s;
    equalise += e;
    render += r;
    total += t;
    if (g_bestWindowless == 0 || t < g_bestWindowless) g_bestWindowless = t;
  }
  const double n = double(state.iterations());
  state.counters["stitch"] = stitch / n;
  state.counters["equalise"] = equalise / n;
  state.counters["render"] = render / n;
  state.counters["total"] = total / n;
}
BENCHMARK(Windowless)->Name("Windowless/row8x1280x960")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

void Wizard(benchmark::State& state) {
  const Photos& photos = ThePhotos();
  if (photos.paths.size() != 8) {
    state.SkipWithError("the photos could not be written");
    return;
  }
  RunSettings settings{ThePhotos().folder};
  DefaultAnswers answers;
  CtbPreferencesKernel preferences;
  WizardHost host(Pump);
  Pump();

  double stages[StageClock::kStages] = {};
  double turn = 0, total = 0;
  int previews = 0, progressNotices = 0;
  bool failed = false;
  for (auto _ : state) {
    auto doc = std::make_unique<CbrevDoc>(preferences);
    g_pDocument = doc.get();
    host.Server().SetDataServer(&doc->GetKernel());
    auto dialog = std::make_unique<CbrevDlg>(host.Window(), new CbrevModalWidget());
    g_pDialog = dialog.get();
    if (dialog->Create(CtbString("Velquin")) != 1) {
      state.SkipWithError("the wizard's window could not be made");
      failed = true;
    }
    if (!failed) {
      Pump();
      CbrevModalWidget& pages = *dialog->GetPageSet();
      Click(*dynamic_cast<CtwWidget*>(pages.GetPage(CbrevPage::kWelcomePage)->GetChild(1003)));
      AddWizardFiles(*doc, photos.paths);
      Pump();
      StageClock clock;
      StageClock::Before before(clock);
      StageClock::After after(clock);
      auto* process =
          dynamic_cast<CtwWidget*>(pages.GetPage(CbrevPage::kLoadOneRowPage)->GetChild(CbrevPageLoad::kProcessButton));
      clock.Start();
      const Clock::time_point start = Clock::now();
      Click(*process);
      const double t = Since(start);
      clock.Finish();
      state.SetIterationTime(t);
      if (pages.GetPageSet()->GetCurrentChildId() != CbrevPage::kPublishPage) {
        state.SkipWithError("the wizard did not reach the Publish page");
        failed = true;
      }
      for (int i = 0; i < StageClock::kStages; ++i) stages[i] += clock.stages[i];
      progressNotices += clock.progressNotices;
      turn += clock.turn;
      previews += clock.previews;
      total += t;
    }
    dialog.reset();
    Pump();
    g_pDialog = nullptr;
    host.Server().SetDataServer(nullptr);
    g_pDocument = nullptr;
    doc.reset();
    if (failed) break;
  }
  if (failed) return;
  const double n = double(state.iterations());
  for (int i = 0; i < StageClock::kStages; ++i) state.counters[StageClock::kNames[i]] = stages[i] / n;
  state.counters["progressNotices"] = progressNotices / n;
  state.counters["turn"] = turn / n;
  state.counters["previews"] = previews / n;
  state.counters["total"] = total / n;
  if (g_bestWindowless > 0) state.counters["xWindowless"] = total / n / g_bestWindowless;
}
BENCHMARK(Wizard)->Name("Wizard/row8x1280x960")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
