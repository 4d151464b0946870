#pragma once
// CtbmlColor: the "C" element, the colour of a locator or a material; "r", "g", "b" are bytes,
// always written as decimals 0 to 255.
#include <cstdint>
#include <string>

#include "markup/CxmlElement.h"

class CxmlFormatter;

class CtbmlColor : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrR;
  static const std::string kAttrG;
  static const std::string kAttrB;

  CtbmlColor();
  ~CtbmlColor() override;

  // A wider value keeps its low 8 bits.
  void SetRed(uint8_t red) { m_red = red; }
  uint8_t GetRed() const { return m_red; }
  void SetGreen(uint8_t green) { m_green = green; }
  uint8_t GetGreen() const { return m_green; }
  void SetBlue(uint8_t blue) { m_blue = blue; }
  uint8_t GetBlue() const { return m_blue; }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  uint8_t m_red = 0;
  uint8_t m_green = 0;
  uint8_t m_blue = 0;
};
