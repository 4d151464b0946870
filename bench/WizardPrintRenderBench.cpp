// The print render of the save page, in the wizard's window on the headless window system, beside the
// same render as the windowless command makes it (its save job, with the command's other listeners),
// on one stitched document. The photos are five views cut from Debian's Dune.jpg (taken as a view 120
// degrees across) as a camera turning on its tripod sees them (30 degrees across, neighbours
// overlapping by 30 %), written once as JPEG files (quality 92); high definition on. The document is
// loaded, stitched, equalised and given the publish page's preview before any clock starts; each run
// renders at print resolution (the photographs' own, scale 100 %), the pointer resting on Save.
//
// The views are 1500 x 1000 (quick) or 6000 x 4000 (24 MP, as users bring them): the argument is
// the width.
//
// Counters, a run:
// - the time: the render's wall time, from the start of the render to the image in the page's (or
//   the save job's) hands;
// - "width", "height": the panorama;
// - "same": 1 when the wizard's image is the command's, pixel for pixel (the wizard's runs only);
// - "progressNotices": the progress checks the render made;
// - "longestUnpainted": the longest time (seconds) between two repaints of the wizard's window, a
//   label of which asks for one 20 ms after each (as a window the user uncovers would);
// - "longestQuiet": the longest time between two progress checks (or from the last to the end), and
//   "quietFromPercent" the overall percentage where it began;
// - "mainCpu": the CPU time of the thread that runs the render (the page's, the save job's);
// - "xCommand": the wizard's mean time over the command's mean in the same process.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/CbrevApp.h"
#include "app/CbrevDlg.h"
#include "app/CbrevDoc.h"
#include "app/CbrevLoadGrid.h"
#include "app/CbrevRegistry.h"
#include "app/CbrevRenderReceiver.h"
#include "app/CbrevResources.h"
#include "app/CbrevSaveJob.h"
#include "app/CbrevStitchRun.h"
#include "app/CbrevStitchWatcher.h"
#include "app/pages/CbrevModalWidget.h"
#include "app/pages/CbrevPage.h"
#include "app/pages/CbrevPageSave.h"
#include "bench/BenchFolder.h"
#include "bench/BenchWizardRun.h"
#include "bench/PixelFingerprint.h"
#include "core/CtbBuiltInMessages.h"
#include "core/CtbNotifier.h"
#include "image/io/CtbJpegSaver.h"
#include "kernel/CtbPreferencesKernel.h"
#include "kernel/CtbProgressKernel.h"
#include "platform/PlatMessagePrompter.h"
#include "platform/PlatRecentDocuments.h"
#include "platform/PlatRegistry.h"
#include "platform/Window.h"
#include "platform/WindowHeadless.h"
#include "tests/support/PhotoRow.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtkMessageFilter.h"
#include "ui/CtxWidgetServer.h"
#include "widgets/CtwWidget.h"
#include "widgets/CtwWidgetSet.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

constexpr int kViews = 5;

// The photos of one size as JPEG files, in the folder of the benchmark.
std::vector<CtbString> MakePhotos(const std::filesystem::path& folder, int width) {
  testsupport::TripodViewSettings settings;
  settings.count = kViews;
  settings.width = width;
  settings.height = width * 2 / 3;
  settings.fieldDegrees = 30;
  settings.sourceFieldDegrees = 120;
  const std::vector<std::unique_ptr<CtbImageT<CtbColor>>> views =
      testsupport::CutTripodViews(std::string(testsupport::kWallpaperFolder) + "/Dune.jpg", settings);
  std::vector<CtbString> paths;
  CtbJPGSaver saver(92);
  for (size_t k = 0; k < views.size(); ++k) {
    const std::string name = "view-" + std::to_string(width) + "-" + std::to_string(k + 1) + ".jpg";
    const std::string path = (folder / name).string();
    if (!views[k] || !saver.Save(views[k].get(), path)) return {};
    paths.push_back(CtbString(path));
  }
  return paths;
}

using benchwizard::DefaultAnswers;
using benchwizard::RunSettings;
using benchwizard::WizardHost;

// A stitched document of one size of photos, with the listeners the command keeps through its
// render: the publish page's preview receiver and the stitch's watcher.
struct Stitched {
  CtbPreferencesKernel preferences;
  std::unique_ptr<CbrevDoc> doc;
  std::unique_ptr<CbrevRenderReceiver> preview;
  std::unique_ptr<CbrevStitchWatcher> watcher;
  bool ready = false;
  // The command's image, for the wizard's to be compared with.
  uint64_t commandFingerprint = 0;
  double commandTotal = 0;
  int commandRuns = 0;
};

struct Bench {
  bench::TemporaryFolder temporary{"velquin-wizard-print"};
  RunSettings settings{temporary.path};
  std::map<int, std::unique_ptr<Stitched>> stitched;

  Stitched* Get(int width) {
    std::unique_ptr<Stitched>& s = stitched[width];
    if (s) return s->ready ? s.get() : nullptr;
    s = std::make_unique<Stitched>();
    const std::vector<CtbString> paths = MakePhotos(temporary.path, width);
    if (paths.size() != size_t(kViews)) return nullptr;
    s->doc = std::make_unique<CbrevDoc>(s->preferences);
    CbrevDoc& doc = *s->doc;
    doc.SetHighDefinition(true);
    CqlkKernel& kernel = doc.GetKernel();
    kernel.LoadImages(std::list<CtbString>(paths.begin(), paths.end()), 0, false);
    CqlShotPairList pairs;
    CbrevLoadGrid::PrepareOneRow(doc, pairs);
    s->preview = std::make_unique<CbrevRenderReceiver>(doc, CbrevRenderReceiver::kPreview);
    s->watcher = std::make_unique<CbrevStitchWatcher>(doc);
    CbrevStitchRun run(doc);
    kernel.SetAnimationFrameMilliseconds(0);
    run.Prepare();
    if (run.Stitch(pairs) != CbrevStitchRun::kDone || run.PlacedShots() != kViews) return nullptr;
    run.Equalize();
    if (!run.RenderPreview() || !s->preview->HasImage()) return nullptr;
    doc.renderResolution = CbrevDoc::kPrintResolution;
    s->ready = true;
    return s.get();
  }
};

Bench& TheBench() {
  static Bench bench;
  return bench;
}

// The CPU time of the calling thread, in seconds.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Counts the render's progress checks and measures the longest time between two of them (or from
// the last one to the render's end), with the overall percentage where it began.
class NoticeCounter : public CtbSubscriber {
 public:
  explicit NoticeCounter(CtbProgressKernel& progress) : progress_(progress) {
    Subscribe(kCtbProgressDomain, 0);
    last_ = Clock::now();
  }
  ~NoticeCounter() override { UnsubscribeAll(); }
  void Notify(CtbNotifier*) override {
    ++count;
    Look();
  }
  void Finish() { Look(); }
  int64_t count = 0;
  double longestQuiet = 0;
  int quietFrom = -1;

 private:
  void Look() {
    const Clock::time_point now = Clock::now();
    const double quiet = std::chrono::duration<double>(now - last_).count();
    if (quiet > longestQuiet) {
      longestQuiet = quiet;
      quietFrom = percent_;
    }
    last_ = now;
    percent_ = progress_.GetTotalPercent();
  }
  CtbProgressKernel& progress_;
  Clock::time_point last_;
  int percent_ = -1;
};

// Asks a widget of the wizard's window to be repainted every 20 ms, as a window the user uncovers
// would be, and measures the longest time between two repaints the window system presented (or from
// the last one to the render's end), seen at the render's progress notices and at its end.
class RepaintWatch : public CtbSubscriber {
 public:
  static constexpr double kRequestEvery = 0.02;

  RepaintWatch(plat::HeadlessBackend& backend, CtwWidget& dirty) : backend_(backend), dirty_(dirty) {
    Subscribe(kCtbProgressDomain);
  }
  ~RepaintWatch() override { UnsubscribeAll(); }
  void Start() {
    painted_ = Clock::now();
    Request();
  }
  void Notify(CtbNotifier*) override { Look(); }
  // At the end of the render.
  void Finish() { Look(); }
  double longest = 0;

 private:
  void Request() {
    waiting_ = true;
    presents_ = backend_.GetPresentCount();
    dirty_.Invalidate();
  }
  void Look() {
    const Clock::time_point now = Clock::now();
    longest = std::max(longest, std::chrono::duration<double>(now - painted_).count());
    if (waiting_ && backend_.GetPresentCount() != presents_) {
      waiting_ = false;
      painted_ = now;
    }
    if (!waiting_ && std::chrono::duration<double>(now - painted_).count() >= kRequestEvery) Request();
  }

  plat::HeadlessBackend& backend_;
  CtwWidget& dirty_;
  Clock::time_point painted_;
  bool waiting_ = false;
  int presents_ = 0;
};

void Command(benchmark::State& state) {
  const int width = int(state.range(0));
  Stitched* s = TheBench().Get(width);
  if (!s) {
    state.SkipWithError("the photos were not stitched");
    return;
  }
  CbrevDoc& doc = *s->doc;
  int64_t notices = 0;
  double quiet = 0, cpu = 0;
  int quietFrom = -1;
  for (auto _ : state) {
    // The command's two save jobs (the print and the movie's web render) both listen.
    CbrevSaveJob save(doc);
    CbrevSaveJob webSave(doc);
    NoticeCounter counter(doc.GetKernel());
    doc.renderResolution = CbrevDoc::kPrintResolution;
    const double cpuStart = ThreadSeconds();
    const Clock::time_point start = Clock::now();
    const bool rendered = save.RenderFinal();
    const double t = Since(start);
    counter.Finish();
    cpu += ThreadSeconds() - cpuStart;
    if (counter.longestQuiet > quiet) {
      quiet = counter.longestQuiet;
      quietFrom = counter.quietFrom;
    }
    state.SetIterationTime(t);
    if (!rendered || !save.GetImage()) {
      state.SkipWithError("the command's render failed");
      return;
    }
    notices += counter.count;
    s->commandTotal += t;
    ++s->commandRuns;
    auto& image = const_cast<CtbImageT<CtbColor>&>(*save.GetImage());
    state.counters["width"] = image.GetWidth();
    state.counters["height"] = image.GetHeight();
    state.PauseTiming();
    s->commandFingerprint = benchfingerprint::PixelFingerprint(image);
    state.ResumeTiming();
  }
  state.counters["progressNotices"] = double(notices) / double(state.iterations());
  state.counters["mainCpu"] = cpu / double(state.iterations());
  state.counters["longestQuiet"] = quiet;
  state.counters["quietFromPercent"] = quietFrom;
}
BENCHMARK(Command)
    ->Name("Command/print/5views")
    ->Arg(1500)
    ->Arg(6000)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(3);

void Wizard(benchmark::State& state) {
  const int width = int(state.range(0));
  Stitched* s = TheBench().Get(width);
  if (!s) {
    state.SkipWithError("the photos were not stitched");
    return;
  }
  auto* backend = dynamic_cast<plat::HeadlessBackend*>(plat::WindowSystem::Current().GetBackend());
  if (!backend) {
    state.SkipWithError("not on the headless window system");
    return;
  }
  CbrevDoc& doc = *s->doc;
  DefaultAnswers answers;
  const auto pump = [] {
    plat::WindowSystem& system = plat::WindowSystem::Current();
    plat::WindowMessage m;
    while (system.PeekMessage(m))
      if (!CtkPreTranslateMessage(m)) system.DispatchMessage(m);
  };
  WizardHost host(pump);
  g_pDocument = &doc;
  host.Server().SetDataServer(&doc.GetKernel());
  auto dialog = std::make_unique<CbrevDlg>(host.Window(), new CbrevModalWidget());
  g_pDialog = dialog.get();
  bool failed = dialog->Create(CtbString("Velquin")) != 1;
  if (failed) state.SkipWithError("the wizard's window could not be made");
  int64_t notices = 0;
  double longest = 0, total = 0, quiet = 0, cpu = 0;
  int same = 1, quietFrom = -1;
  if (!failed) {
    pump();
    CbrevModalWidget& pages = *dialog->GetPageSet();
    pages.GetPageSet()->SelectChild(CbrevPage::kSavePage);
    pump();
    auto& page = dynamic_cast<CbrevPageSave&>(*pages.GetPage(CbrevPage::kSavePage));
    auto* label = dynamic_cast<CtwWidget*>(page.GetChild(CbrevPageSave::kRenderingText));
    // The pointer rests on Save, where the user clicked it to start the render.
    if (auto* save = dynamic_cast<CtwWidget*>(page.GetChild(CbrevPageSave::kSaveButton))) {
      const plat::GdiBox c = save->GetWindow()->GetClientRect();
      plat::WindowSystem::Current().InputMouseMove(
          save->GetWindow()->ClientToScreen({(c.left + c.right) / 2, (c.top + c.bottom) / 2}));
      pump();
    }
    for (auto _ : state) {
      doc.renderResolution = CbrevDoc::kPrintResolution;
      NoticeCounter counter(doc.GetKernel());
      RepaintWatch watch(*backend, label ? *label : page);
      watch.Start();
      const double cpuStart = ThreadSeconds();
      const Clock::time_point start = Clock::now();
      page.RenderFinal(CbrevPageSave::kPrintMode);
      const double t = Since(start);
      watch.Finish();
      counter.Finish();
      cpu += ThreadSeconds() - cpuStart;
      if (counter.longestQuiet > quiet) {
        quiet = counter.longestQuiet;
        quietFrom = counter.quietFrom;
      }
      state.SetIterationTime(t);
      const CtbImageT<CtbColor>* image = page.GetPrintImage();
      if (!image) {
        state.SkipWithError("the wizard's render failed");
        failed = true;
        break;
      }
      notices += counter.count;
      total += t;
      longest = std::max(longest, watch.longest);
      state.counters["width"] = image->GetWidth();
      state.counters["height"] = image->GetHeight();
      state.PauseTiming();
      if (s->commandFingerprint != 0 &&
          benchfingerprint::PixelFingerprint(const_cast<CtbImageT<CtbColor>&>(*image)) != s->commandFingerprint)
        same = 0;
      pump();
      state.ResumeTiming();
    }
  }
  dialog.reset();
  pump();
  g_pDialog = nullptr;
  host.Server().SetDataServer(nullptr);
  g_pDocument = nullptr;
  if (failed) return;
  const double n = double(state.iterations());
  state.counters["progressNotices"] = double(notices) / n;
  state.counters["longestUnpainted"] = longest;
  state.counters["mainCpu"] = cpu / n;
  state.counters["longestQuiet"] = quiet;
  state.counters["quietFromPercent"] = quietFrom;
  if (s->commandFingerprint != 0) state.counters["same"] = same;
  if (s->commandRuns > 0) state.counters["xCommand"] = total / n / (s->commandTotal / s->commandRuns);
}
BENCHMARK(Wizard)
    ->Name("Wizard/print/5views")
    ->Arg(1500)
    ->Arg(6000)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
