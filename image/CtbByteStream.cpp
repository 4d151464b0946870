/*
 * Moves 32-bit integers and raw blocks through a C stream or a growing memory buffer. The integer
 * methods only fix the byte order and rely on the virtual Read and Write, so they work over either
 * store.
 */
#include "image/CtbByteStream.h"

#include <cstring>

bool CtbByteStream::WriteInt32(int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  // Shifting the value makes the order independent of the host: 0x01020304 goes out as 04 03 02
  // 01.
  const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                  static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
  return Write(bytes, 4);
}

bool CtbByteStream::ReadInt32(int32_t& value) {
  unsigned char bytes[4];
  if (!Read(bytes, 4))
    return false;
  // Widening to unsigned before the shift keeps a top byte of 128 or more from overflowing a
  // signed int.
  value = static_cast<int32_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                               uint32_t(bytes[3]) << 24);
  return true;
}

bool CtbFileByteStream::Read(void* data, int64_t count) {
  if (count < 0 || !m_file)
    return false;
  return count == 0 || std::fread(data, 1, size_t(count), m_file) == size_t(count);
}

bool CtbFileByteStream::Write(const void* data, int64_t count) {
  if (count < 0 || !m_file)
    return false;
  return count == 0 || std::fwrite(data, 1, size_t(count), m_file) == size_t(count);
}

int64_t CtbFileByteStream::Remaining() const {
  if (!m_file)
    return 0;
  const long position = std::ftell(m_file);
  if (position < 0 || std::fseek(m_file, 0, SEEK_END) != 0)
    return -1;
  const long end = std::ftell(m_file);
  // The seek back comes first in the test, so the position is restored even when the end could not
  // be read.
  if (std::fseek(m_file, position, SEEK_SET) != 0 || end < 0)
    return -1;
  return end > position ? int64_t(end) - position : 0;
}

bool CtbMemoryByteStream::Read(void* data, int64_t count) {
  // A request that is too long is refused whole, leaving the read position unchanged.
  if (count < 0 || count > Remaining())
    return false;
  if (count > 0)
    std::memcpy(data, m_bytes.data() + m_readPosition, size_t(count));
  m_readPosition += size_t(count);
  return true;
}

bool CtbMemoryByteStream::Write(const void* data, int64_t count) {
  if (count < 0)
    return false;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  m_bytes.insert(m_bytes.end(), bytes, bytes + count);
  return true;
}
