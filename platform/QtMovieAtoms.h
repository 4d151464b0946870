#pragma once
// Byte-level pieces of the QuickTime file format that the movie layer and its callers share:
// four-character codes, a big-endian writer, and QT atom containers.
//
// A QT atom container, as it travels inside sample descriptions and samples, is a 12-byte header
// (ten reserved bytes and a 16-bit lock count, all zero) followed by one root atom of type 'sean'.
// Every QT atom has a 20-byte header: size (32), type (32), atom id (32), two reserved bytes, the
// child count (16) and four reserved bytes; then either its children or its data. Everything is
// big-endian.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/PlatQuickTime.h"

namespace plat {

using QtOSType = uint32_t;

// 'abcd' as the 32-bit code whose first character is the highest byte.
constexpr QtOSType QtFourCC(const char (&code)[5]) {
  return (QtOSType(uint8_t(code[0])) << 24) | (QtOSType(uint8_t(code[1])) << 16) |
         (QtOSType(uint8_t(code[2])) << 8) | QtOSType(uint8_t(code[3]));
}
// The four characters of a code, in order (for messages and tests).
std::string QtFourCCText(QtOSType code);

// QuickTime result codes the layer and its callers use.
constexpr QtError kQtParamErr = -50;
constexpr QtError kQtFileNotFound = -43;
constexpr QtError kQtDuplicateFile = -48;
constexpr QtError kQtIOErr = -36;
constexpr QtError kQtBadName = -37;
constexpr QtError kQtMemFull = -108;
constexpr QtError kQtUserCanceled = -128;
constexpr QtError kQtCouldNotResolveDataRef = -2000;
constexpr QtError kQtInvalidMovie = -2010;
constexpr QtError kQtInvalidTrack = -2009;
constexpr QtError kQtInvalidMedia = -2008;
constexpr QtError kQtNoCodec = -8961;
constexpr QtError kQtBadAtomContainer = -2019;

// Appends big-endian values to a byte buffer.
class QtByteWriter {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void U64(uint64_t v);
  void I16(int16_t v) { U16(uint16_t(v)); }
  void I32(int32_t v) { U32(uint32_t(v)); }
  // IEEE single precision, big-endian.
  void F32(float v);
  // 16.16 fixed point.
  void Fixed(double v);
  void Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  void Bytes(const void* data, size_t size);
  void Bytes(const std::vector<uint8_t>& data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
  // A Pascal string in a field of `fieldSize` bytes (length byte, text, zero padding); the text is
  // cut to fieldSize - 1 bytes.
  void PascalString(const std::string& text, size_t fieldSize);

  // An atom: BeginAtom writes a size placeholder and the type and returns where the atom starts;
  // EndAtom writes the size once the contents are in.
  size_t BeginAtom(QtOSType type);
  void EndAtom(size_t start);

  size_t Size() const { return bytes_.size(); }
  std::vector<uint8_t>& Data() { return bytes_; }
  const std::vector<uint8_t>& Data() const { return bytes_; }
  // Overwrites four bytes at a position already written.
  void PatchU32(size_t at, uint32_t v);

 private:
  std::vector<uint8_t> bytes_;
};

// Big-endian reads from a byte range; reads past the end answer 0 and set the failed flag.
class QtByteReader {
 public:
  QtByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  uint64_t U64();
  float F32();
  void Skip(size_t count);
  size_t Position() const { return pos_; }
  size_t Remaining() const { return pos_ <= size_ ? size_ - pos_ : 0; }
  bool Failed() const { return failed_; }

 private:
  bool Need(size_t count);
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool failed_ = false;
};

// An atom within a container: 0 is the container itself (the root), others are handed out by
// InsertChild and stay valid for the container's life.
using QtAtom = int32_t;
constexpr QtAtom kQtParentIsContainer = 0;

class QtAtomContainer {
 public:
  QtAtomContainer();

  // Inserts a child under `parent`. An id of 0 gives the lowest id from 1 up that no child of that
  // type under that parent has; a given id already taken there is refused. `index` is the new
  // atom's 1-based position among the parent's children of its type; 0 or past the end appends.
  // A parent that holds data cannot take children, and a parent with children cannot take data.
  QtError InsertChild(QtAtom parent, QtOSType type, int32_t id, int16_t index, const void* data,
                      int32_t size, QtAtom* newAtom = nullptr);

  int32_t GetAtomId(QtAtom atom) const;
  QtOSType GetAtomType(QtAtom atom) const;
  // The children of `parent` in order, all or only those of one type (0 = any).
  std::vector<QtAtom> Children(QtAtom parent, QtOSType type = 0) const;
  // The child of that type and id, or -1.
  QtAtom FindChildById(QtAtom parent, QtOSType type, int32_t id) const;
  const std::vector<uint8_t>& GetAtomData(QtAtom atom) const;

  // The container as bytes: the 12-byte header and the 'sean' root with its tree.
  std::vector<uint8_t> Serialize() const;
  // Replaces the contents with a serialised container; false (and the container emptied) when the
  // bytes are not one.
  bool Parse(const uint8_t* data, size_t size);

 private:
  struct Node {
    QtOSType type = 0;
    int32_t id = 0;
    QtAtom parent = -1;
    std::vector<QtAtom> children;
    std::vector<uint8_t> data;
  };
  void WriteNode(QtByteWriter& out, QtAtom atom) const;
  bool ParseNode(QtByteReader& in, size_t end, QtAtom parent, int depth);
  bool Valid(QtAtom atom) const { return atom >= 0 && size_t(atom) < nodes_.size(); }

  std::vector<Node> nodes_;
};

}  // namespace plat
