#pragma once
// Block allocator for many small records that die together (the renderers' sample data, the
// Delaunay triangulation's nodes and edges). Pieces are carved one after the other, without padding,
// out of large blocks taken from the C library; only whole blocks are ever freed, all at once.
// Pieces follow each other unpadded, so callers that need alignment ask for sizes that keep it.
#include <cstddef>
#include <vector>

class CtbSimpleMemManager {
public:
  explicit CtbSimpleMemManager(size_t blockSize);
  virtual ~CtbSimpleMemManager();
  CtbSimpleMemManager(const CtbSimpleMemManager&) = delete;
  CtbSimpleMemManager& operator=(const CtbSimpleMemManager&) = delete;

  // A piece of n bytes, or null when the C library cannot supply a block. A request larger than the
  // block size gets a block of its own, just as large.
  virtual void* Allocate(size_t n);
  // Frees every block; the next Allocate starts a new one.
  void FreeAll();

  size_t GetBlockSize() const { return m_blockSize; }
  size_t GetBlockCount() const { return m_blocks.size(); }

private:
  size_t m_blockSize;
  char* m_blockStart = nullptr;
  // Bytes of the current block handed out so far.
  size_t m_used = 0;
  size_t m_currentSize = 0;
  std::vector<char*> m_blocks;
};

// Heap operators over a manager: pieces are never freed one by one, so FreeToMemManager does
// nothing.
void* AllocFromMemManager(size_t n, CtbSimpleMemManager* manager);
void FreeToMemManager(void* pointer, CtbSimpleMemManager* manager);
