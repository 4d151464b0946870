#include "platform/QtMovieAtoms.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace plat {

std::string QtFourCCText(QtOSType code) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[i] = char((code >> (24 - 8 * i)) & 0xFF);
  return text;
}

void QtByteWriter::U16(uint16_t v) {
  bytes_.push_back(uint8_t(v >> 8));
  bytes_.push_back(uint8_t(v));
}

void QtByteWriter::U32(uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(uint8_t(v >> shift));
}

void QtByteWriter::U64(uint64_t v) {
  for (int shift = 56; shift >= 0; shift -= 8) bytes_.push_back(uint8_t(v >> shift));
}

void QtByteWriter::F32(float v) { U32(std::bit_cast<uint32_t>(v)); }

void QtByteWriter::Fixed(double v) { I32(int32_t(std::lround(v * 65536.0))); }

void QtByteWriter::Bytes(const void* data, size_t size) {
  if (size == 0) return;
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
}

void QtByteWriter::PascalString(const std::string& text, size_t fieldSize) {
  if (fieldSize == 0) return;
  size_t length = std::min(text.size(), std::min<size_t>(fieldSize - 1, 255));
  U8(uint8_t(length));
  Bytes(text.data(), length);
  Zeros(fieldSize - 1 - length);
}

size_t QtByteWriter::BeginAtom(QtOSType type) {
  size_t start = bytes_.size();
  U32(0);
  U32(type);
  return start;
}

void QtByteWriter::EndAtom(size_t start) { PatchU32(start, uint32_t(bytes_.size() - start)); }

void QtByteWriter::PatchU32(size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_[at + i] = uint8_t(v >> (24 - 8 * i));
}

bool QtByteReader::Need(size_t count) {
  if (failed_ || pos_ > size_ || size_ - pos_ < count) {
    failed_ = true;
    return false;
  }
  return true;
}

uint8_t QtByteReader::U8() { return Need(1) ? data_[pos_++] : 0; }

uint16_t QtByteReader::U16() {
  if (!Need(2)) return 0;
  uint16_t v = uint16_t((data_[pos_] << 8) | data_[pos_ + 1]);
  pos_ += 2;
  return v;
}

uint32_t QtByteReader::U32() {
  if (!Need(4)) return 0;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | data_[pos_ + i];
  pos_ += 4;
  return v;
}

uint64_t QtByteReader::U64() {
  uint64_t high = U32();
  return (high << 32) | U32();
}

float QtByteReader::F32() { return std::bit_cast<float>(U32()); }

void QtByteReader::Skip(size_t count) {
  if (Need(count)) pos_ += count;
}

namespace {
constexpr QtOSType kRootType = QtFourCC("sean");
constexpr size_t kContainerHeaderBytes = 12;
constexpr size_t kAtomHeaderBytes = 20;
constexpr int kMaxDepth = 64;
const std::vector<uint8_t> kNoData;
}  // namespace

QtAtomContainer::QtAtomContainer() {
  nodes_.push_back(Node{kRootType, 1, -1, {}, {}});
}

QtError QtAtomContainer::InsertChild(QtAtom parent, QtOSType type, int32_t id, int16_t index,
                                     const void* data, int32_t size, QtAtom* newAtom) {
  if (newAtom) *newAtom = -1;
  if (!Valid(parent) || size < 0 || (size > 0 && data == nullptr)) return kQtParamErr;
  if (!nodes_[parent].data.empty()) return kQtBadAtomContainer;
  std::vector<QtAtom> sameType = Children(parent, type);
  if (id == 0) {
    id = 1;
    while (FindChildById(parent, type, id) >= 0) ++id;
  } else if (FindChildById(parent, type, id) >= 0) {
    return kQtBadAtomContainer;
  }
  // A parent that is about to receive a child must not hold data; the root and empty atoms can.
  Node node;
  node.type = type;
  node.id = id;
  node.parent = parent;
  if (size > 0) node.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  QtAtom atom = QtAtom(nodes_.size());
  nodes_.push_back(std::move(node));
  auto& siblings = nodes_[parent].children;
  if (index >= 1 && size_t(index) <= sameType.size()) {
    auto at = std::find(siblings.begin(), siblings.end(), sameType[index - 1]);
    siblings.insert(at, atom);
  } else {
    siblings.push_back(atom);
  }
  if (newAtom) *newAtom = atom;
  return kQtNoError;
}

int32_t QtAtomContainer::GetAtomId(QtAtom atom) const { return Valid(atom) ? nodes_[atom].id : 0; }

QtOSType QtAtomContainer::GetAtomType(QtAtom atom) const { return Valid(atom) ? nodes_[atom].type : 0; }

std::vector<QtAtom> QtAtomContainer::Children(QtAtom parent, QtOSType type) const {
  std::vector<QtAtom> found;
  if (!Valid(parent)) return found;
  for (QtAtom child : nodes_[parent].children)
    if (type == 0 || nodes_[child].type == type) found.push_back(child);
  return found;
}

QtAtom QtAtomContainer::FindChildById(QtAtom parent, QtOSType type, int32_t id) const {
  for (QtAtom child : Children(parent, type))
    if (nodes_[child].id == id) return child;
  return -1;
}

const std::vector<uint8_t>& QtAtomContainer::GetAtomData(QtAtom atom) const {
  return Valid(atom) ? nodes_[atom].data : kNoData;
}

void QtAtomContainer::WriteNode(QtByteWriter& out, QtAtom atom) const {
  const Node& node = nodes_[atom];
  size_t start = out.Size();
  out.U32(0);
  out.U32(node.type);
  out.U32(uint32_t(node.id));
  out.U16(0);
  out.U16(uint16_t(node.children.size()));
  out.U32(0);
  if (node.children.empty())
    out.Bytes(node.data);
  else
    for (QtAtom child : node.children) WriteNode(out, child);
  out.PatchU32(start, uint32_t(out.Size() - start));
}

std::vector<uint8_t> QtAtomContainer::Serialize() const {
  QtByteWriter out;
  out.Zeros(kContainerHeaderBytes);
  WriteNode(out, 0);
  return std::move(out.Data());
}

bool QtAtomContainer::ParseNode(QtByteReader& in, size_t end, QtAtom parent, int depth) {
  size_t start = in.Position();
  uint32_t size = in.U32();
  QtOSType type = in.U32();
  int32_t id = int32_t(in.U32());
  in.Skip(2);
  uint16_t childCount = in.U16();
  in.Skip(4);
  if (in.Failed() || size < kAtomHeaderBytes || size > end - start || depth > kMaxDepth) return false;
  size_t atomEnd = start + size;
  QtAtom atom = 0;
  if (parent >= 0) {
    atom = QtAtom(nodes_.size());
    nodes_.push_back(Node{type, id, parent, {}, {}});
    nodes_[parent].children.push_back(atom);
  } else if (type != kRootType) {
    return false;
  }
  if (childCount == 0) {
    size_t dataSize = atomEnd - in.Position();
    // Copy through the reader so the bounds stay checked in one place.
    std::vector<uint8_t> bytes(dataSize);
    for (size_t i = 0; i < dataSize; ++i) bytes[i] = in.U8();
    if (in.Failed()) return false;
    nodes_[atom].data = std::move(bytes);
    return true;
  }
  for (int i = 0; i < childCount; ++i)
    if (!ParseNode(in, atomEnd, atom, depth + 1)) return false;
  return in.Position() == atomEnd;
}

bool QtAtomContainer::Parse(const uint8_t* data, size_t size) {
  nodes_.clear();
  nodes_.push_back(Node{kRootType, 1, -1, {}, {}});
  QtByteReader in(data, size);
  in.Skip(kContainerHeaderBytes);
  if (in.Failed() || !ParseNode(in, size, -1, 0)) {
    nodes_.clear();
    nodes_.push_back(Node{kRootType, 1, -1, {}, {}});
    return false;
  }
  return true;
}

}  // namespace plat
