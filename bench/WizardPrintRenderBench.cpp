// The print of the save page (its render and its JPEG written), in the wizard's window on the headless
// window system, beside the same print as the windowless command makes it (its save job, with the
// command's other listeners, letting the photos go before its crop as its last render does), on one
// stitched document. The photos are five views cut from Debian's Dune.jpg (taken as a view 120
// degrees across) as a camera turning on its tripod sees them (30 degrees across, neighbours
// overlapping by 30 %), written once as JPEG files (quality 92); high definition on. The document is
// loaded, stitched, equalised and given the publish page's preview before any clock starts; each run
// renders at print resolution (the photographs' own, scale 100 %), the pointer resting on Save, and
// writes the JPEG at quality 100. Every run starts with the photos in memory, as after the preview.
//
// The views are 1500 x 1000 (quick), 4000 x 3000 (12 MP) or 6000 x 4000 (24 MP, as users bring
// them): the arguments are the width and the height.
//
// Counters, a run:
// - the time: the render's and the JPEG's wall time, from the start of the render to the file
//   written; "renderSeconds" the render alone (to the image in the page's or the save job's hands);
// - "width", "height": the panorama;
// - "same": 1 when the wizard's JPEG file is the command's, byte for byte (the wizard's runs only);
// - "progressNotices": the progress checks the render made;
// - "longestUnpainted": the longest time (seconds) between two repaints of the wizard's window, a
//   label of which asks for one 20 ms after each (as a window the user uncovers would);
// - "longestQuiet": the longest time between two progress checks (or from the last to the end), and
//   "quietFromPercent" the overall percentage where it began;
// - "mainCpu": the CPU time of the thread that runs the render (the page's, the save job's);
// - "peakMiB": the process's peak resident memory through the run (its high-water mark, set back to
//   the resident size at the run's start), "startMiB" the resident size then;
// - "xCommand": the wizard's mean time over the command's mean in the same process;
// - "peakOverCommandMiB": the wizard's highest peak less the command's.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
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
#include "bench/ProcessMemory.h"
#include "core/CtbBuiltInMessages.h"
#include "core/CtbNotifier.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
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
std::vector<CtbString> MakePhotos(const std::filesystem::path& folder, int width, int height) {
  testsupport::TripodViewSettings settings;
  settings.count = kViews;
  settings.width = width;
  settings.height = height;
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
  // The command's JPEG file, for the wizard's to be compared with.
  uint64_t commandFile = 0;
  double commandTotal = 0;
  int commandRuns = 0;
  double commandPeak = 0;
};

struct Bench {
  bench::TemporaryFolder temporary{"velquin-wizard-print"};
  RunSettings settings{temporary.path};
  std::map<int, std::unique_ptr<Stitched>> stitched;

  Stitched* Get(int width, int height) {
    std::unique_ptr<Stitched>& s = stitched[width];
    if (s) return s->ready ? s.get() : nullptr;
    s = std::make_unique<Stitched>();
    const std::vector<CtbString> paths = MakePhotos(temporary.path, width, height);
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

// The photos in memory, as the preview left them: a print that let them go reads them again.
void HoldPhotos(CbrevDoc& doc) {
  for (CtbMapIterator<CtbShot*> it = doc.GetKernel().GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next())
    it.Current()->GetImage(CtbShot::kFirstFrame);
}

// A fingerprint of a file's bytes (0 when it cannot be read).
uint64_t FileFingerprint(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return 0;
  uint64_t hash = 1469598103934665603ull;
  for (std::istreambuf_iterator<char> it(file), end; it != end; ++it)
    hash = (hash ^ static_cast<unsigned char>(*it)) * 1099511628211ull;
  return hash;
}

double MiB(double bytes) { return bytes / (1 << 20); }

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
  Stitched* s = TheBench().Get(width, int(state.range(1)));
  if (!s) {
    state.SkipWithError("the photos were not stitched");
    return;
  }
  CbrevDoc& doc = *s->doc;
  const std::string jpeg = (TheBench().temporary.path / "command.jpg").string();
  int64_t notices = 0;
  double quiet = 0, cpu = 0, render = 0, peak = 0, start = 0;
  int quietFrom = -1;
  for (auto _ : state) {
    state.PauseTiming();
    HoldPhotos(doc);
    state.ResumeTiming();
    // The command's two save jobs (the print and the movie's web render) both listen; the print is
    // its last render.
    CbrevSaveJob save(doc);
    CbrevSaveJob webSave(doc);
    save.SetReleasePhotosBeforeCrop(true);
    NoticeCounter counter(doc.GetKernel());
    doc.renderResolution = CbrevDoc::kPrintResolution;
    start = std::max(start, benchmemory::StatusBytes("VmRSS"));
    benchmemory::ResetPeakMemory();
    const double cpuStart = ThreadSeconds();
    const Clock::time_point begin = Clock::now();
    const bool rendered = save.RenderFinal();
    const double r = Since(begin);
    counter.Finish();
    cpu += ThreadSeconds() - cpuStart;
    const bool written = rendered && save.WriteJpeg(CtbString(jpeg));
    const double t = Since(begin);
    peak = std::max(peak, benchmemory::StatusBytes("VmHWM"));
    if (counter.longestQuiet > quiet) {
      quiet = counter.longestQuiet;
      quietFrom = counter.quietFrom;
    }
    state.SetIterationTime(t);
    if (!rendered || !save.GetImage() || !written) {
      state.SkipWithError("the command's print failed");
      return;
    }
    notices += counter.count;
    render += r;
    s->commandTotal += t;
    ++s->commandRuns;
    state.counters["width"] = save.GetImage()->GetWidth();
    state.counters["height"] = save.GetImage()->GetHeight();
    state.PauseTiming();
    s->commandFile = FileFingerprint(jpeg);
    state.ResumeTiming();
  }
  const double n = double(state.iterations());
  s->commandPeak = std::max(s->commandPeak, peak);
  state.counters["renderSeconds"] = render / n;
  state.counters["progressNotices"] = double(notices) / n;
  state.counters["mainCpu"] = cpu / n;
  state.counters["longestQuiet"] = quiet;
  state.counters["quietFromPercent"] = quietFrom;
  state.counters["peakMiB"] = MiB(peak);
  state.counters["startMiB"] = MiB(start);
}

void Wizard(benchmark::State& state) {
  const int width = int(state.range(0));
  Stitched* s = TheBench().Get(width, int(state.range(1)));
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
  const std::string jpeg = (TheBench().temporary.path / "wizard.jpg").string();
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
  double longest = 0, total = 0, quiet = 0, cpu = 0, render = 0, peak = 0, start = 0;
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
    // The page writes its print at quality 100, as the command does.
    CtbJPGSaver saver(100, false, false);
    for (auto _ : state) {
      state.PauseTiming();
      // The page shown afresh, without the last run's print (as a print at a larger scale drops it).
      pages.GetPageSet()->SelectChild(CbrevPage::kWelcomePage);
      pages.GetPageSet()->SelectChild(CbrevPage::kSavePage);
      pump();
      HoldPhotos(doc);
      state.ResumeTiming();
      doc.renderResolution = CbrevDoc::kPrintResolution;
      NoticeCounter counter(doc.GetKernel());
      RepaintWatch watch(*backend, label ? *label : page);
      start = std::max(start, benchmemory::StatusBytes("VmRSS"));
      benchmemory::ResetPeakMemory();
      watch.Start();
      const double cpuStart = ThreadSeconds();
      const Clock::time_point begin = Clock::now();
      page.RenderFinal(CbrevPageSave::kPrintMode);
      const double r = Since(begin);
      watch.Finish();
      counter.Finish();
      cpu += ThreadSeconds() - cpuStart;
      const CtbImageT<CtbColor>* image = page.GetPrintImage();
      const bool written = image && saver.Save(image, jpeg);
      const double t = Since(begin);
      peak = std::max(peak, benchmemory::StatusBytes("VmHWM"));
      if (counter.longestQuiet > quiet) {
        quiet = counter.longestQuiet;
        quietFrom = counter.quietFrom;
      }
      state.SetIterationTime(t);
      if (!image || !written) {
        state.SkipWithError("the wizard's print failed");
        failed = true;
        break;
      }
      notices += counter.count;
      total += t;
      render += r;
      longest = std::max(longest, watch.longest);
      state.counters["width"] = image->GetWidth();
      state.counters["height"] = image->GetHeight();
      state.PauseTiming();
      if (s->commandFile != 0 && FileFingerprint(jpeg) != s->commandFile) same = 0;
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
  state.counters["renderSeconds"] = render / n;
  state.counters["progressNotices"] = double(notices) / n;
  state.counters["longestUnpainted"] = longest;
  state.counters["mainCpu"] = cpu / n;
  state.counters["longestQuiet"] = quiet;
  state.counters["quietFromPercent"] = quietFrom;
  state.counters["peakMiB"] = MiB(peak);
  state.counters["startMiB"] = MiB(start);
  if (s->commandFile != 0) state.counters["same"] = same;
  if (s->commandRuns > 0) {
    state.counters["xCommand"] = total / n / (s->commandTotal / s->commandRuns);
    state.counters["peakOverCommandMiB"] = MiB(peak - s->commandPeak);
  }
}
// Each size's command and wizard back to back, the command first (the wizard's file and times are
// compared with its).
const int kRegistered = [] {
  for (const auto& [width, height] : {std::pair{1500, 1000}, std::pair{4000, 3000}, std::pair{6000, 4000}})
    for (const auto& [name, run] :
         {std::pair{"Command/print/5views", &Command}, std::pair{"Wizard/print/5views", &Wizard}})
      benchmark::RegisterBenchmark(name, run)
          ->Args({width, height})
          ->UseManualTime()
          ->Unit(benchmark::kSecond)
          ->Iterations(3);
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
