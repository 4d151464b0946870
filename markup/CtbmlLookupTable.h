#pragma once
// CtbmlLookupTable: the "LUT" element, one table of 8-bit values of a pair equalisation, for
// channel "c". The values travel as the element's text: 16 to a line, each right-aligned in three
// columns and followed by a blank; on reading every run of decimal digits is one value (its low 8
// bits) and any other character only separates values. A table on the default channel without
// values is left out.
//
// The reader may hand the text over in several pieces, cut anywhere. The values are those of the
// whole text: a run of digits still open at the end of a piece is taken up again by the next one,
// so a number split between two pieces stays one number.
#include <cstdint>
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlKeywordTable.h"
#include "markup/CxmlTranscoder.h"

class CxmlFormatter;

class CtbmlLookupTable : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrC;
  static const CxmlKeywordTable kChannelKeywords;  // "l", "r", "g", "b"; unknown reads as 1

  CtbmlLookupTable();
  ~CtbmlLookupTable() override;

  static const std::string& ChannelToString(int code);
  static int StringToChannel(const std::string& text);
  void SetChannel(int code) { m_channel = code; }
  int GetChannel() const { return m_channel; }

  void AddValue(uint8_t value);
  int GetValueCount() const { return static_cast<int>(m_values.size()); }
  // std::out_of_range for an index not below the count.
  uint8_t GetValue(unsigned index) const;
  void ClearValues();

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;
  bool HasText() const override;
  void WriteText(CxmlFormatter& formatter) const override;
  void AddCharacters(const std::string& chunk) override;

 private:
  int m_channel = 1;
  CxmlByteList m_values;
  // The digits of the run that ended the text received so far (its last value, still open to
  // further digits). Only the last eight digits are kept: 10^8 is a multiple of 256, so they alone
  // decide the value's low 8 bits.
  std::string m_openRun;
};
