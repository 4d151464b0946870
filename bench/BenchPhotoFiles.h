#pragma once
// Pictures made for a benchmark, written once as JPEG files (quality 92) in a temporary folder of
// their own, which goes with everything in it when the benchmark ends.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchFolder.h"
#include "image/CtbImage.h"
#include "image/io/CtbJpegSaver.h"

namespace bench {

struct PhotoFiles {
  TemporaryFolder temporary;
  std::vector<std::string> paths;  // one a picture, in order; empty when any could not be made or written

  PhotoFiles(const std::string& prefix, const std::function<std::vector<std::unique_ptr<CtbImageT<CtbColor>>>()>& make)
      : temporary(prefix) {
    if (temporary.path.empty()) return;
    const std::vector<std::unique_ptr<CtbImageT<CtbColor>>> images = make();
    CtbJPGSaver saver(92);
    for (size_t k = 0; k < images.size(); ++k) {
      const std::string path = (temporary.path / ("photo-" + std::to_string(k + 1) + ".jpg")).string();
      if (!images[k] || !saver.Save(images[k].get(), path)) {
        paths.clear();
        return;
      }
      paths.push_back(path);
    }
  }
};

}  // namespace bench
