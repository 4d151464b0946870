// A one-line edit field 200 pixels wide holding a long text (the argument: its length in
// characters), scrolled to its end: painting it, and an edit at its end (a character pasted, then
// deleted with Backspace, each followed by the field's own repaint), which a user does for every
// key. Both must stay well within one frame (16 ms) whatever the text's length: only the
// characters in view are measured and drawn, and the widths of the others are kept.
//
// Counters: the time of one paint, or of one paste and one Backspace with their repaints; the
// "chars" counter is the text's length, so a time that does not grow with it is the aim.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/PlatClipboard.h"
#include "platform/Window.h"
#include "ui/ClfLookAndFeel.h"
#include "widgets/CtwEdit.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

struct Field {
  ClfWindowsLAF look;
  std::unique_ptr<CtwWidget> host = std::make_unique<CtwWidget>();
  CtwEditString* edit = new CtwEditString();
  explicit Field(int length) {
    ClfLookAndFeel::SetCurrent(&look);
    host->Create(kCtwVisible, static_cast<plat::Window*>(nullptr), CtbString("host"), CtbRect(0, 0, 400, 100), 0);
    edit->Create(host.get(), CtbRect(10, 10, 210, 32), 1);
    edit->SetMaxLength(CtwEdit::kMaxLength);
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    edit->SetText(CtbString(text.c_str()));
    edit->MoveEnd();
  }
  ~Field() {
    host.reset();
    ClfLookAndFeel::SetCurrent(nullptr);
  }
};

void BM_EditPaintLongText(benchmark::State& state) {
  Field field(static_cast<int>(state.range(0)));
  for (auto _ : state) field.edit->Redraw(nullptr);
  state.counters["chars"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_EditPaintLongText)->Arg(1000)->Arg(64000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_EditPasteAndDeleteAtTheEndOfALongText(benchmark::State& state) {
  Field field(static_cast<int>(state.range(0)));
  plat::PutClipboardText("x");
  for (auto _ : state) {
    field.edit->Paste();
    field.edit->DeleteBack();
  }
  state.counters["chars"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_EditPasteAndDeleteAtTheEndOfALongText)->Arg(1000)->Arg(64000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
