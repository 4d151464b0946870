// The TIFF tag copier: the input's directories read and merged, then the input rewritten with the
// collected tags beside it (which needs a private entry 2000 the input may carry).
#include <cstdint>

#include "image/io/CtbImageFileSupport.h"
#include "image/io/CtbTiffTagCopier.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  imageio::SetPixelBudget(fuzzinput::kFuzzPixelBudget);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzinput::PrivateFile& file = fuzzinput::InputFile();
  const CtbString path(file.Write(data, size).c_str());
  CtbTiffTagCopier copier;
  copier.ReadFile(path);
  copier.MergeFile(path);
  copier.WriteFile(path, CtbString(file.Companion().c_str()));
  return 0;
}
