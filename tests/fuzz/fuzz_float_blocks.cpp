// The float image's stored blocks: the input read as a lossless block and as a packed block.
#include <cstdint>
#include <vector>

#include "image/CtbByteStream.h"
#include "image/CtbImageFloat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<unsigned char> bytes(data, data + size);
  {
    CtbMemoryByteStream stream(bytes);
    CtbImageFloat image(3, 2, true);
    image.ReadCompressed(stream);
  }
  {
    CtbMemoryByteStream stream(bytes);
    CtbImageFloat image;
    image.ReadPacked(stream);
  }
  return 0;
}
