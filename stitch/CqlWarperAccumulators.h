#pragma once
// The accumulation buffers of a computation's renders, kept from one render to the next.
//
// A render sums its samples into several float planes of a stripe of its region; made fresh
// for every render, their memory is faulted in and cleared each time, which costs about what the
// warping itself costs. The store keeps the planes after a render and hands them to the next one
// when they are large enough, and it hands them over uncleared: each 20-pixel block carries a flag,
// and the driver clears a block when a shot first reaches it (on the thread that warps it, just
// before the block is written), while the normalisation writes a block that no shot reached as
// empty without reading it. So no sum of an earlier render can reach the output.
//
// Memory: the planes are made again at the exact size when a render needs more than they hold, or
// less than a quarter of it (a small render after a large one does not pin the large one's
// memory), and Release frees them. A render that finds the store in use (by another thread's
// render, or by a render further up its own thread) works in planes of its own, freed when it
// ends.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "stitch/CqlWarper.h"

// The planes and block flags themselves.
struct CqlAccumulatorBuffers {
  std::unique_ptr<CtbImageFloat> channels[4];
  std::unique_ptr<CtbImageFloat> weights;
  std::unique_ptr<CtbGreyImage> layers;
  std::vector<unsigned char> blockFlags;
  // The size the planes were made at (0 when none are held).
  int width = 0, height = 0;

  void Free();
  int64_t GetMemorySize() const;
};

class CqlAccumulatorStore {
public:
  CqlAccumulatorStore() = default;
  CqlAccumulatorStore(const CqlAccumulatorStore&) = delete;
  CqlAccumulatorStore& operator=(const CqlAccumulatorStore&) = delete;

  // Frees the kept planes now, or as soon as the render using them ends.
  void Release();
  // Bytes of the planes held now (0 while a render holds the store).
  int64_t GetMemorySize();

private:
  friend class CqlAccumulatorLease;
  // Guards the two flags; the planes belong to the lease that set m_inUse, without the lock.
  std::mutex m_lock;
  bool m_inUse = false;
  bool m_releasePending = false;
  CqlAccumulatorBuffers m_buffers;
};

// The accumulators of one render: the store's planes while the lease lives, or planes of its own
// when the store is in use.
class CqlAccumulatorLease {
public:
  explicit CqlAccumulatorLease(CqlAccumulatorStore& store);
  ~CqlAccumulatorLease();
  CqlAccumulatorLease(const CqlAccumulatorLease&) = delete;
  CqlAccumulatorLease& operator=(const CqlAccumulatorLease&) = delete;

  // Accumulators for a width x height region with `channelCount` channels (1 to 4), every block
  // flagged as not yet reached. False when the memory cannot be had (nothing is then held).
  bool Prepare(int width, int height, int channelCount);
  const CqlAccumulators& Get() const { return m_accumulators; }

private:
  CqlAccumulatorStore& m_store;
  // Set when the lease took the store's planes.
  bool m_holdsStore = false;
  CqlAccumulatorBuffers m_own;
  CqlAccumulatorBuffers* m_buffers = nullptr;
  CqlAccumulators m_accumulators;
};
