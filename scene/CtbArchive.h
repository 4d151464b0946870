#pragma once
// A binary archive over a byte stream, storing or loading: values go in and out field by field in
// little-endian order, whatever the host, as the node transform's transfer needs them. A load that
// runs out of bytes throws CtbArchiveException, so a caller either gets every value or none of the
// call's effects after the failing field.
#include <cstdint>
#include <iosfwd>
#include <stdexcept>

class CtbArchiveException : public std::runtime_error {
 public:
  explicit CtbArchiveException(const char* what) : std::runtime_error(what) {}
};

class CtbArchive {
 public:
  // A storing archive writes to the stream; a loading one reads from it.
  explicit CtbArchive(std::ostream& out);
  explicit CtbArchive(std::istream& in);

  bool IsStoring() const { return out_ != nullptr; }
  bool IsLoading() const { return in_ != nullptr; }

  // 8-byte IEEE doubles and 4-byte integers. Storing on a loading archive (or the reverse) throws, as
  // does a write the stream refuses.
  CtbArchive& operator<<(double value);
  CtbArchive& operator>>(double& value);
  CtbArchive& operator<<(int32_t value);
  CtbArchive& operator>>(int32_t& value);

 private:
  void WriteBytes(const unsigned char* bytes, int count);
  void ReadBytes(unsigned char* bytes, int count);

  std::ostream* out_ = nullptr;
  std::istream* in_ = nullptr;
};
