/*
 * Serves requests by moving an offset through the newest block and keeps each block's address so
 * that FreeAll can release them together.
 */
#include "core/CtbSimpleMemManager.h"

#include <cstdlib>
#include <new>

CtbSimpleMemManager::CtbSimpleMemManager(size_t blockSize) : m_blockSize(blockSize) {}

CtbSimpleMemManager::~CtbSimpleMemManager() { FreeAll(); }

void* CtbSimpleMemManager::Allocate(size_t n) {
  if (m_blockStart && n <= m_currentSize - m_used) {
    char* piece = m_blockStart + m_used;
    m_used += n;
    return piece;
  }
  // An oversized request gets a block of exactly its size, so nothing is written past a block.
  const size_t size = n > m_blockSize ? n : m_blockSize;
  // malloc(0) may return null, so one byte is requested and null means failure.
  char* block = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
  if (!block) return nullptr;
  try {
    m_blocks.push_back(block);
  } catch (const std::bad_alloc&) {
    std::free(block);
    return nullptr;
  }
  // The old block's unused tail is given up: with 10 bytes left, a request for 20 starts a new
  // block.
  m_blockStart = block;
  m_currentSize = size;
  m_used = n;
  return block;
}

void CtbSimpleMemManager::FreeAll() {
  for (char* block : m_blocks) std::free(block);
  m_blocks.clear();
  m_blockStart = nullptr;
  m_used = 0;
  m_currentSize = 0;
}

void* AllocFromMemManager(size_t n, CtbSimpleMemManager* manager) { return manager->Allocate(n); }

void FreeToMemManager(void*, CtbSimpleMemManager*) {}
