// Projects loaded into the database through the reader and the main kernel's load command, with the
// round trip always on: every input the kernel takes is saved, loaded again and saved again. The
// second load must take what the first save wrote, and the two saves must be byte-equal; either
// failing ends the run. Photos and textures the input names are found nowhere: shots stay without
// their picture, as the project tool keeps them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/CtbString.h"
#include "kernel/CtbKernel.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

class FuzzKernel : public CtbKernel {
 public:
  FuzzKernel() : CtbKernel(false) {}
  bool KeepsShotWithoutImage(const CtbShot&, const CtbString&, bool) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs are kept small: the reader's own bounds are made for real projects, not for a fuzzer's
  // memory limit.
  if (size > 64 * 1024) return 0;
  static fuzzinput::PrivateFile saved(".tbs");
  const std::string& input = fuzzinput::InputFile().Write(data, size);
  std::string first;
  {
    FuzzKernel kernel;
    if (!kernel.LoadProject(CtbString(input))) return 0;
    // A save may fail for the project itself (a shot that cannot be written): nothing to compare.
    if (!kernel.SaveProjectAs(CtbString(saved.Companion()))) return 0;
    first = fuzzinput::FileBytes(saved.Companion());
  }
  FuzzKernel again;
  if (!again.LoadProject(CtbString(saved.Companion()))) {
    std::fprintf(stderr, "the saved project does not load again:\n%s\n", first.c_str());
    std::abort();
  }
  if (!again.SaveProject()) {
    std::fprintf(stderr, "the reloaded project does not save again:\n%s\n", first.c_str());
    std::abort();
  }
  const std::string second = fuzzinput::FileBytes(saved.Companion());
  if (second != first) {
    std::fprintf(stderr, "the second save differs:\n%s\n---\n%s\n", first.c_str(), second.c_str());
    std::abort();
  }
  return 0;
}
