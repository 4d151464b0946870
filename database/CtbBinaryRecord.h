#pragma once
// Field-by-field transfer of the database's binary records on an open C stream: little-endian 32-bit
// integers and 8-byte IEEE doubles whatever the host. Each call moves one whole item or reports false;
// a read that comes short leaves its output untouched.
#include <cstdint>
#include <cstdio>
#include <cstring>

inline bool WriteRecordInt32(FILE* file, int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  unsigned char bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  return std::fwrite(bytes, sizeof bytes, 1, file) == 1;
}

inline bool ReadRecordInt32(FILE* file, int32_t& value) {
  unsigned char bytes[4];
  if (std::fread(bytes, sizeof bytes, 1, file) != 1) return false;
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  value = static_cast<int32_t>(bits);
  return true;
}

inline bool WriteRecordDouble(FILE* file, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  return std::fwrite(bytes, sizeof bytes, 1, file) == 1;
}

inline bool ReadRecordDouble(FILE* file, double& value) {
  unsigned char bytes[8];
  if (std::fread(bytes, sizeof bytes, 1, file) != 1) return false;
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  std::memcpy(&value, &bits, sizeof value);
  return true;
}

inline bool WriteRecordByte(FILE* file, uint8_t value) { return std::fwrite(&value, 1, 1, file) == 1; }

inline bool ReadRecordByte(FILE* file, uint8_t& value) {
  unsigned char byte;
  if (std::fread(&byte, 1, 1, file) != 1) return false;
  value = byte;
  return true;
}
