#pragma once
// CtbmlCameraConstraint: the "CCSTR" element under a camera information, with its time ranges. Read
// and written back as it stands; nothing in the system interprets its values.
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlKeywordTable.h"
#include "markup/CxmlTypedChildren.h"

class CxmlFormatter;
class CtbmlTimeRange;

class CtbmlCameraConstraint : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrN;
  static const std::string kAttrK;
  static const std::string kAttrIs;
  static const std::string kAttrFovx;
  static const std::string kAttrA;
  static const std::string kAttrEf;
  static const CxmlKeywordTable kKindKeywords;    // "f", "pan", "pln", "d"; unknown reads as 1
  static const CxmlKeywordTable kStatusKeywords;  // "u", "e", "k"; unknown reads as 1
  static const CxmlKeywordTable kAxisKeywords;    // "x", "y", "z"; unknown reads as 0

  CtbmlCameraConstraint();
  ~CtbmlCameraConstraint() override;

  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }
  static const std::string& KindToString(int code);
  static int StringToKind(const std::string& text);
  void SetKind(int code) { m_kind = code; }
  int GetKind() const { return m_kind; }
  static const std::string& IsToString(int code);
  static int StringToIs(const std::string& text);
  void SetIs(int code) { m_is = code; }
  int GetIs() const { return m_is; }
  void SetFovX(double fovx) { m_fovx = fovx; }
  double GetFovX() const { return m_fovx; }
  static const std::string& AxisToString(int code);
  static int StringToAxis(const std::string& text);
  void SetAxis(int code) { m_axis = code; }
  int GetAxis() const { return m_axis; }
  void SetEf(bool ef) { m_ef = ef; }
  bool GetEf() const { return m_ef; }

  CtbmlTimeRange* AddTimeRange();
  int GetTimeRangeCount() const { return m_timeRanges.GetCount(); }
  CtbmlTimeRange* GetTimeRange(unsigned index) { return m_timeRanges.Get(index); }
  const CtbmlTimeRange* GetTimeRange(unsigned index) const { return m_timeRanges.Get(index); }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  std::string m_name;
  int m_kind = 1;
  int m_is = 1;
  double m_fovx = 0.0;
  int m_axis = 0;
  bool m_ef = true;
  CxmlChildList<CtbmlTimeRange> m_timeRanges;
};
