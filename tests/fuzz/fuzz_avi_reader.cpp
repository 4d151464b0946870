// The film reader through an image sequence: opening the input as an AVI film, then its first
// frames whole and as a region, in both field modes.
#include <cstdint>

#include "image/io/CtbImageFileSupport.h"
#include "image/io/CtbImageSequence.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  imageio::SetPixelBudget(fuzzinput::kFuzzPixelBudget);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = fuzzinput::InputFile().Write(data, size);
  for (int fieldMode = 0; fieldMode < 2; ++fieldMode) {
    CtbImageSequence sequence;
    if (sequence.Open(CtbString(path), fieldMode) != 0) return 0;
    const int first = sequence.GetFirstFrame();
    // A film's frames may run up to the largest int: the count is compared in 64 bits, so that no
    // frame number past the last is ever formed.
    const int64_t frames = int64_t{sequence.GetLastFrame()} - first + 1;
    for (int k = 0; k < 3 && k < frames; ++k) sequence.GetImage(first + k);
    sequence.GetImageRegion(first, 1, 1, 4, 3);
    if (sequence.GetFrame(first)) sequence.ReleaseFrame(first);
    sequence.Close();
  }
  return 0;
}
