// A list control of 10,000 rows: scrolling it by a page and painting the page it then shows,
// which a user does with Page Down or the wheel. The page must paint well within one frame
// (16 ms); only the rows that meet the visible rectangle are drawn, so the cost does not grow with
// the number of rows. Also the first layout of all rows (measuring every label) that follows new
// choices.
//
// Figures of a Release build on the shared 8-core machine under load (three runs, CPU time): a
// page scrolled and painted (16 rows of a 240-pixel list) 0.16 to 0.26 ms, 60 to 100 times within
// a frame; the layout of all 10,000 rows 3.6 to 6.3 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/Window.h"
#include "ui/ClfLookAndFeel.h"
#include "widgets/CtwListCtrl.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

constexpr int kRows = 10000;

struct Scene {
  ClfWindowsLAF look;
  std::unique_ptr<CtwWidget> host = std::make_unique<CtwWidget>();
  CtwListCtrl* list = new CtwListCtrl();
  Scene() {
    ClfLookAndFeel::SetCurrent(&look);
    host->Create(kCtwVisible, static_cast<plat::Window*>(nullptr), CtbString("host"), CtbRect(0, 0, 400, 300), 0);
    list->Create(host.get(), CtbRect(10, 10, 210, 250), 1);
    for (int i = 0; i < kRows; ++i) list->AddItem(new CtwListItem(i, CtbString("Choice number " + std::to_string(i))));
    list->Redraw(nullptr);
  }
  ~Scene() {
    host.reset();
    ClfLookAndFeel::SetCurrent(nullptr);
  }
};

void BM_ListScrollAndPaintPage(benchmark::State& state) {
  Scene scene;
  CtbRect visible;
  scene.list->GetVisibleRect(visible);
  const int page = visible.Height();
  int direction = -1;
  for (auto _ : state) {
    const CtbPoint before = scene.list->GetScrollPosition();
    scene.list->ScrollContentBy(direction * page);
    scene.list->Redraw(nullptr);
    // Down to the end of the list, then back up to its start, and so on.
    if (scene.list->GetScrollPosition() == before) direction = -direction;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ListScrollAndPaintPage)->Unit(benchmark::kMicrosecond);

void BM_ListLayoutAllRows(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.list->SetLayoutPending(true);
    scene.list->Redraw(nullptr);
  }
}
BENCHMARK(BM_ListLayoutAllRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
