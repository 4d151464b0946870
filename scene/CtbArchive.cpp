#include "scene/CtbArchive.h"

#include <cstring>
#include <istream>
#include <ostream>

CtbArchive::CtbArchive(std::ostream& out) : out_(&out) {}

CtbArchive::CtbArchive(std::istream& in) : in_(&in) {}

void CtbArchive::WriteBytes(const unsigned char* bytes, int count) {
  if (out_ == nullptr) throw CtbArchiveException("archive is not storing");
  out_->write(reinterpret_cast<const char*>(bytes), count);
  if (!*out_) throw CtbArchiveException("archive write failed");
}

void CtbArchive::ReadBytes(unsigned char* bytes, int count) {
  if (in_ == nullptr) throw CtbArchiveException("archive is not loading");
  in_->read(reinterpret_cast<char*>(bytes), count);
  if (in_->gcount() != count) throw CtbArchiveException("archive ended early");
}

CtbArchive& CtbArchive::operator<<(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  WriteBytes(bytes, 8);
  return *this;
}

CtbArchive& CtbArchive::operator>>(double& value) {
  unsigned char bytes[8];
  ReadBytes(bytes, 8);
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  std::memcpy(&value, &bits, sizeof value);
  return *this;
}

CtbArchive& CtbArchive::operator<<(int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  unsigned char bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  WriteBytes(bytes, 4);
  return *this;
}

CtbArchive& CtbArchive::operator>>(int32_t& value) {
  unsigned char bytes[4];
  ReadBytes(bytes, 4);
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  value = static_cast<int32_t>(bits);
  return *this;
}
