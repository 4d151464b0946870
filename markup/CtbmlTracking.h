#pragma once
// The tracking children of a marker: "TKP" (CtbmlTrackingPattern) and "TKA" (CtbmlTrackingArea),
// each an unsigned "o" and one rectangle. Read and written back as they stand. The two differ only
// in their tag and the default of "o" (7 for the pattern, 15 for the area).
#include <cstdint>
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlTypedChildren.h"

class CxmlFormatter;
class CtbmlRectangle;

class CtbmlTrackingBox : public CxmlElement {
 public:
  static const std::string kAttrO;

  ~CtbmlTrackingBox() override;

  void SetO(uint32_t o) { m_o = o; }
  uint32_t GetO() const { return m_o; }
  CtbmlRectangle* CreateRectangle();
  CtbmlRectangle* GetRectangle() { return m_rectangle.Get(); }
  const CtbmlRectangle* GetRectangle() const { return m_rectangle.Get(); }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 protected:
  CtbmlTrackingBox(const std::string& tag, uint32_t defaultO);

 private:
  const uint32_t m_defaultO;
  uint32_t m_o;
  CxmlChildSlot<CtbmlRectangle> m_rectangle;
};

class CtbmlTrackingPattern : public CtbmlTrackingBox {
 public:
  static const std::string kTag;
  CtbmlTrackingPattern();
};

class CtbmlTrackingArea : public CtbmlTrackingBox {
 public:
  static const std::string kTag;
  CtbmlTrackingArea();
};
