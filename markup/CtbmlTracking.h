#pragma once
// The tracking children of a marker: "TKP" (CtbmlTrackingPattern) and "TKA" (CtbmlTrackingArea),
// each an unsigned "o" and one rectangle. Read and written back as they stand.
#include <cstdint>
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlTypedChildren.h"

class CxmlFormatter;
class CtbmlRectangle;

class CtbmlTrackingPattern : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrO;

  CtbmlTrackingPattern();
  ~CtbmlTrackingPattern() override;

  void SetO(uint32_t o) { m_o = o; }
  uint32_t GetO() const { return m_o; }
  CtbmlRectangle* CreateRectangle();
  CtbmlRectangle* GetRectangle() { return m_rectangle.Get(); }
  const CtbmlRectangle* GetRectangle() const { return m_rectangle.Get(); }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  uint32_t m_o = 7;
  CxmlChildSlot<CtbmlRectangle> m_rectangle;
};

class CtbmlTrackingArea : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrO;

  CtbmlTrackingArea();
  ~CtbmlTrackingArea() override;

  void SetO(uint32_t o) { m_o = o; }
  uint32_t GetO() const { return m_o; }
  CtbmlRectangle* CreateRectangle();
  CtbmlRectangle* GetRectangle() { return m_rectangle.Get(); }
  const CtbmlRectangle* GetRectangle() const { return m_rectangle.Get(); }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  uint32_t m_o = 15;
  CxmlChildSlot<CtbmlRectangle> m_rectangle;
};
