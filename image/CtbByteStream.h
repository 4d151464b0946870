#pragma once
// A sequential stream of bytes that binary records are written to and read from, field by field.
// It stands where a framework's file or archive object would: a C stream, or a block of memory that
// can be embedded in another record. Integers go out little-endian whatever the host, and every
// transfer reports whether it moved all of its bytes; nothing is thrown.
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

class CtbByteStream {
public:
  virtual ~CtbByteStream() = default;

  // Moves exactly `count` bytes; false when fewer could be moved (the stream position is then
  // unspecified). A count of 0 always succeeds.
  virtual bool Read(void* data, int64_t count) = 0;
  virtual bool Write(const void* data, int64_t count) = 0;
  // Bytes that a reader can still get, or -1 when the stream cannot tell (a pipe, say). Readers use
  // it to refuse sizes that the stream cannot hold before they allocate for them.
  virtual int64_t Remaining() const = 0;

  bool WriteInt32(int32_t value);
  bool ReadInt32(int32_t& value);
};

// A C stream opened by the caller, who keeps owning it.
class CtbFileByteStream : public CtbByteStream {
public:
  explicit CtbFileByteStream(FILE* file) : m_file(file) {}

  bool Read(void* data, int64_t count) override;
  bool Write(const void* data, int64_t count) override;
  int64_t Remaining() const override;

private:
  FILE* m_file;
};

// Bytes in memory: writes append, reads take from the read position onwards.
class CtbMemoryByteStream : public CtbByteStream {
public:
  CtbMemoryByteStream() = default;
  explicit CtbMemoryByteStream(std::vector<unsigned char> bytes) : m_bytes(std::move(bytes)) {}

  bool Read(void* data, int64_t count) override;
  bool Write(const void* data, int64_t count) override;
  int64_t Remaining() const override { return int64_t(m_bytes.size() - m_readPosition); }

  const std::vector<unsigned char>& Bytes() const { return m_bytes; }

private:
  std::vector<unsigned char> m_bytes;
  size_t m_readPosition = 0;
};
