/*
 * Lends a render its accumulation planes and takes them back afterwards. A lease claims the
 * store's buffers under the lock, or uses its own set when they are taken; Prepare then sizes that
 * set and fills in raw pointers to it. Those pointers last until the next Prepare or the end of
 * the lease, whose destructor gives the claim back.
 */
#include "stitch/CqlWarperAccumulators.h"

#include <algorithm>
#include <new>

namespace {

constexpr int kBlock = CqlWarper::kBlockSize;

template <class Image>
bool Make(std::unique_ptr<Image>& image, int width, int height) {
  image = std::make_unique<Image>(width, height, false);
  if (!image->IsEmpty()) return true;
  image.reset();
  return false;
}

}  // namespace

void CqlAccumulatorBuffers::Free() {
  for (auto& channel : channels) channel.reset();
  weights.reset();
  layers.reset();
  // clear() would keep the capacity; swapping with an empty temporary gives the memory back.
  std::vector<unsigned char>().swap(blockFlags);
  width = height = 0;
}

int64_t CqlAccumulatorBuffers::GetMemorySize() const {
  int64_t bytes = int64_t(blockFlags.capacity());
  for (const auto& channel : channels)
    if (channel) bytes += int64_t(channel->GetRowBytes()) * channel->GetHeight();
  if (weights) bytes += int64_t(weights->GetRowBytes()) * weights->GetHeight();
  if (layers) bytes += int64_t(layers->GetRowBytes()) * layers->GetHeight();
  return bytes;
}

void CqlAccumulatorStore::Release() {
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_inUse) {
    // A render works in the planes: they go when it gives them back.
    m_releasePending = true;
    return;
  }
  m_buffers.Free();
}

int64_t CqlAccumulatorStore::GetMemorySize() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_inUse ? 0 : m_buffers.GetMemorySize();
}

CqlAccumulatorLease::CqlAccumulatorLease(CqlAccumulatorStore& store) : m_store(store) {
  std::lock_guard<std::mutex> hold(store.m_lock);
  m_holdsStore = !store.m_inUse;
  store.m_inUse = true;
  m_buffers = m_holdsStore ? &store.m_buffers : &m_own;
}

CqlAccumulatorLease::~CqlAccumulatorLease() {
  // A lease on its own planes must leave the flags alone: another lease still holds the store.
  if (!m_holdsStore) return;
  std::lock_guard<std::mutex> hold(m_store.m_lock);
  // A Release that came during the render is carried out before m_inUse drops, so the next lease
  // cannot pick up those planes.
  if (m_store.m_releasePending) m_store.m_buffers.Free();
  m_store.m_releasePending = false;
  m_store.m_inUse = false;
}

bool CqlAccumulatorLease::Prepare(int width, int height, int channelCount) {
  CqlAccumulatorBuffers& b = *m_buffers;
  m_accumulators = CqlAccumulators();
  channelCount = std::clamp(channelCount, 1, 4);
  const int64_t needed = int64_t(width) * height, held = int64_t(b.width) * b.height;
  // Planes of 1000 x 800 serve a 500 x 400 request, since 200000 * 4 reaches 800000, but for 499 x
  // 400 they are made again.
  const bool fits = width <= b.width && height <= b.height && needed * 4 >= held;
  try {
    if (!fits) {
      // Freed before the new planes are made, so that the two sets never coexist.
      b.Free();
      if (!Make(b.weights, width, height) || !Make(b.layers, width, height)) {
        b.Free();
        return false;
      }
      b.width = width;
      b.height = height;
    }
    // A missing channel is made at the size of the kept planes, not of the request, so that the
    // whole set shares one size.
    for (int c = 0; c < 4; ++c) {
      if (c >= channelCount) {
        b.channels[c].reset();
      } else if (!b.channels[c] && !Make(b.channels[c], b.width, b.height)) {
        b.Free();
        return false;
      }
    }
    // Rounded up so that a partial block has its flag too: with 20-pixel blocks, a width of 101
    // gives (101 + 19) / 20 = 6 columns.
    const int columns = (width + kBlock - 1) / kBlock, rows = (height + kBlock - 1) / kBlock;
    b.blockFlags.assign(size_t(columns) * rows, 0);
    m_accumulators.blockColumns = columns;
  } catch (const std::bad_alloc&) {
    b.Free();
    return false;
  }
  for (int c = 0; c < channelCount; ++c) m_accumulators.channels[c] = b.channels[c].get();
  m_accumulators.channelCount = channelCount;
  m_accumulators.weights = b.weights.get();
  m_accumulators.layers = b.layers.get();
  m_accumulators.blockFlags = b.blockFlags.data();
  m_accumulators.width = width;
  m_accumulators.height = height;
  return true;
}

std::shared_ptr<CqlAccumulatorStore> MakeAccumulatorStore() { return std::make_shared<CqlAccumulatorStore>(); }
