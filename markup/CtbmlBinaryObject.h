#pragma once
// CtbmlBinaryObject: the "VBLOB" element, a named block of bytes. The bytes travel as base64 text
// (RFC 4648 alphabet, 60 characters a line, no padding character) inside a CDATA section; "s" holds
// the number of meaningful bytes. SetData pads the bytes with zeros to a multiple of three so that
// every group is whole. The decoder keeps its state between pieces of character data, so a text
// delivered in several pieces decodes like one piece. Left out of the file unless it holds data and
// a size that is not 0.
#include <cstdint>
#include <string>
#include <vector>

#include "markup/CxmlElement.h"

class CxmlFormatter;

class CtbmlBinaryObject : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrN;
  static const std::string kAttrS;

  CtbmlBinaryObject();
  ~CtbmlBinaryObject() override;

  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }
  void SetSize(uint32_t size) { m_size = size; }
  uint32_t GetSize() const { return m_size; }

  // Replaces the data by count bytes (then padded) and sets the size to count.
  void SetData(const uint8_t* bytes, uint32_t count);
  // The first byte held, or null while none was ever stored; pair it with GetDataLength, which
  // counts what is really held (a damaged text may decode to fewer bytes than the size claims).
  const uint8_t* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
  uint32_t GetDataLength() const { return static_cast<uint32_t>(m_data.size()); }
  // The meaningful bytes: the first GetSize() bytes, or only those decoded when there are fewer.
  std::vector<uint8_t> GetBytes() const;

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;
  bool HasText() const override;
  void WriteText(CxmlFormatter& formatter) const override;
  void AddCharacters(const std::string& chunk) override;

 private:
  std::string m_name;
  uint32_t m_size = 0;
  uint32_t m_padCount = 0;  // zero bytes SetData appended; never written or read
  std::vector<uint8_t> m_data;
  int m_decoderState = 0;  // position within a group of four base64 characters
  uint8_t m_partial = 0;   // bits of the byte under construction
};
