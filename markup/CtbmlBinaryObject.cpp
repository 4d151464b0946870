#include "markup/CtbmlBinaryObject.h"

#include <algorithm>

#include "markup/CxmlFormatter.h"

const std::string CtbmlBinaryObject::kTag = "VBLOB";
const std::string CtbmlBinaryObject::kAttrN = "n";
const std::string CtbmlBinaryObject::kAttrS = "s";

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kBytesPerLine = 45;  // 60 characters

// Value of a base64 character, or -1 for any other byte (line breaks, blanks, padding, 128-255).
int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

CtbmlBinaryObject::CtbmlBinaryObject() : CxmlElement(kTag) {}
CtbmlBinaryObject::~CtbmlBinaryObject() = default;

void CtbmlBinaryObject::SetData(const uint8_t* bytes, uint32_t count) {
  if (count == 0 || !bytes) {
    m_size = 0;
    m_padCount = 0;
    m_data.clear();
    return;
  }
  const uint32_t pad = (3 - count % 3) % 3;
  std::vector<uint8_t> data;
  data.reserve(static_cast<size_t>(count) + pad);
  data.assign(bytes, bytes + count);
  data.resize(static_cast<size_t>(count) + pad, 0);
  m_data = std::move(data);
  m_padCount = pad;
  m_size = count;
}

std::vector<uint8_t> CtbmlBinaryObject::GetBytes() const {
  const size_t count = std::min<size_t>(m_size, m_data.size());
  return std::vector<uint8_t>(m_data.begin(), m_data.begin() + static_cast<std::ptrdiff_t>(count));
}

bool CtbmlBinaryObject::IsDefault() const { return m_data.empty() || m_size == 0; }

void CtbmlBinaryObject::WriteAttributes(CxmlFormatter& formatter) const {
  formatter.WriteStringAttribute(kAttrN, m_name);
  formatter.WriteUIntAttribute(kAttrS, m_size);
}

bool CtbmlBinaryObject::HasText() const { return !m_data.empty(); }

// The section stands on lines of its own: a line break, the CDATA section holding a line break
// before every 45 bytes and one after the last group, and a line break after it.
void CtbmlBinaryObject::WriteText(CxmlFormatter& formatter) const {
  const std::string lineBreak = "\n" + std::string(static_cast<size_t>(formatter.GetDepth()), '\t');
  std::string groups;
  groups.reserve(m_data.size() / 3 * 4 + (m_data.size() / kBytesPerLine + 2) * lineBreak.size());
  // SetData makes every group whole. Data read from a file whose text ended in a short group
  // (written with padding characters, say) ends in one or two bytes more: they go out in a last
  // group completed with zero bytes, so no byte that was read is lost when the file is saved.
  for (size_t i = 0; i < m_data.size(); i += 3) {
    if (i % kBytesPerLine == 0) groups += lineBreak;
    const uint8_t b0 = m_data[i];
    const uint8_t b1 = i + 1 < m_data.size() ? m_data[i + 1] : 0;
    const uint8_t b2 = i + 2 < m_data.size() ? m_data[i + 2] : 0;
    groups += kAlphabet[b0 >> 2];
    groups += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    groups += kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
    groups += kAlphabet[b2 & 63];
  }
  groups += lineBreak;
  formatter.WriteText(lineBreak);
  formatter.WriteCData(groups);
  formatter.WriteText(lineBreak);
}

void CtbmlBinaryObject::AddCharacters(const std::string& chunk) {
  // The reader may hand over a chunk per CDATA section and per character reference: the bytes
  // grow geometrically, never by an exact reserve per chunk, which would copy them all each time.
  for (const char ch : chunk) {
    const int value = Base64Value(static_cast<unsigned char>(ch));
    if (value < 0) continue;
    switch (m_decoderState) {
      case 0:
        m_partial = static_cast<uint8_t>(value << 2);
        m_decoderState = 1;
        break;
      case 1:
        m_data.push_back(static_cast<uint8_t>(m_partial | (value >> 4)));
        m_partial = static_cast<uint8_t>(value << 4);
        m_decoderState = 2;
        break;
      case 2:
        m_data.push_back(static_cast<uint8_t>(m_partial | (value >> 2)));
        m_partial = static_cast<uint8_t>(value << 6);
        m_decoderState = 3;
        break;
      default:
        m_data.push_back(static_cast<uint8_t>(m_partial | value));
        m_decoderState = 0;
        break;
    }
  }
}
