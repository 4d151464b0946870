#include "publish/QtvrTiles.h"

#include <algorithm>

#include "core/CtbThreadPool.h"

using namespace plat;

QtError AddCompressedTiles(QtMedia* media, const std::vector<QtPixMap>& images, const std::vector<QtvrTile>& tiles,
                           QtOSType codecType, int32_t quality, int16_t depth, int32_t duration) {
  if (media == nullptr || duration < 1) return kQtParamErr;
  if (tiles.empty()) return kQtNoError;
  for (const QtvrTile& tile : tiles)
    if (tile.image < 0 || size_t(tile.image) >= images.size()) return kQtParamErr;
  const QtLongRect& first = tiles.front().rect;
  int32_t bound = 0;
  QtError error = QtGetMaxCompressionSize(first.right - first.left, first.bottom - first.top, depth, quality,
                                          codecType, &bound);
  if (error != kQtNoError) return error;

  const int count = int(tiles.size());
  std::vector<std::vector<uint8_t>> data(tiles.size());
  std::vector<QtImageDescription> descriptions(tiles.size());
  std::vector<QtError> results(tiles.size(), kQtNoError);
  auto compress = [&](int i) {
    const QtvrTile& tile = tiles[size_t(i)];
    results[size_t(i)] = QtCompressImage(images[size_t(tile.image)], tile.rect, quality, codecType, depth,
                                         &data[size_t(i)], &descriptions[size_t(i)]);
    if (results[size_t(i)] == kQtNoError && data[size_t(i)].size() > size_t(bound)) results[size_t(i)] = kQtParamErr;
  };
  CtbThreadPool::Instance().RunOrdered(count, compress, [&](int i) {
    QtError& result = results[size_t(i)];
    if (result == kQtNoError)
      result = media->AddSample(std::move(data[size_t(i)]), duration, descriptions[size_t(i)].ToSampleDescription());
    if (result != kQtNoError) {
      error = result;
      return false;
    }
    return true;
  });
  return error;
}
