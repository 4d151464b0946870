#pragma once
// CtbmlTimeRange: the "TRNG" element, a time range (start "t", duration "d") of the project root, a
// shot or a camera constraint. Carried for the files that hold one; always written.
#include <string>

#include "markup/CxmlElement.h"

class CxmlFormatter;

class CtbmlTimeRange : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrT;
  static const std::string kAttrD;

  CtbmlTimeRange();
  ~CtbmlTimeRange() override;

  void SetTime(int time) { m_time = time; }
  int GetTime() const { return m_time; }
  void SetDuration(int duration) { m_duration = duration; }
  int GetDuration() const { return m_duration; }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  int m_time = 0;
  int m_duration = 1;
};
