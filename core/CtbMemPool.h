#pragma once
// A linear supplier of address space for a CtbMemHeap: it moves a current address up and down from
// a base, counts the bytes in use, follows their high-water mark and refuses to go past an
// optional limit. It only counts addresses; whoever creates it provides the memory behind them.
#include <cstdint>
#include <new>

// What a pool throws when it is asked to grow past its limit.
class CtbPoolExhausted : public std::bad_alloc {
public:
  const char* what() const noexcept override { return "bad allocation"; }
};

class CtbMemPool {
public:
  // `limit` is in bytes, 0 for none.
  CtbMemPool(void* base, uint64_t limit);
  static CtbMemPool* Create(void* base, uint64_t limit);

  // Moves the current address by `increment` (0 asks where it is, a negative value gives space
  // back) and returns the address before the move. Growing past the limit throws std::bad_alloc
  // and leaves the current address where it was; so does giving back more than was taken.
  virtual char* MoreCore(int64_t increment);

  uint64_t GetUsed() const { return m_current - m_base; }
  uint64_t GetMaximumUsed() const { return m_maximumUsed; }
  uint64_t GetLimit() const { return m_limit; }
  char* GetBase() const { return reinterpret_cast<char*>(m_base); }

  // The heap that owns a pool deletes it with a plain delete; the virtual MoreCore is there for
  // pools that supply their space differently, not for polymorphic deletion.
  virtual ~CtbMemPool() = default;

private:
  uintptr_t m_base;
  uintptr_t m_current;
  uint64_t m_limit;
  uint64_t m_maximumUsed = 0;
};
