/*
 * Stores the attributes of a plane relation together with a growing list of locator numbers.
 * Values go in through the setters and AddLocatorNumber, and WriteAttributes emits them later in a
 * fixed order. Axis and status are held as codes, to be translated with the static converters.
 */
#pragma once
// CtbmlPlaneRelation: the "PREL" element under the project root. Read and written back as it
// stands; nothing in the system interprets its values.
#include <string>
#include <vector>

#include "markup/CtbmlElementSupport.h"
#include "markup/CxmlElement.h"
#include "markup/CxmlKeywordTable.h"

class CxmlFormatter;

class CtbmlPlaneRelation : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrN;
  static const std::string kAttrRs;
  static const std::string kAttrA;
  static const std::string kAttrIs;
  static const std::string kAttrV;
  static const std::string kAttrLl;
  static const std::string kAttrEf;
  // This default needs no counterpart in a write condition, because the axis is written whatever
  // its code is; an unknown axis therefore comes back out as the keyword for 0.
  static const CxmlKeywordTable kAxisKeywords;    // "x", "y", "z"; unknown reads as 0
  static const CxmlKeywordTable kStatusKeywords;  // "u", "e", "k"; unknown reads as 1

  CtbmlPlaneRelation();
  ~CtbmlPlaneRelation() override;

  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }
  void SetReferenceSystemId(int id) { m_referenceSystemId = id; }
  int GetReferenceSystemId() const { return m_referenceSystemId; }
  static const std::string& AxisToString(int code);
  static int StringToAxis(const std::string& text);
  void SetAxis(int code) { m_axis = code; }
  int GetAxis() const { return m_axis; }
  static const std::string& IsToString(int code);
  static int StringToIs(const std::string& text);
  void SetIs(int code) { m_is = code; }
  int GetIs() const { return m_is; }
  void SetV(double v) { m_v = v; }
  double GetV() const { return m_v; }
  // Appends without looking for duplicates, so adding 5 twice stores it twice. There is no way to
  // remove a number again.
  void AddLocatorNumber(int number) { m_locatorNumbers.push_back(number); }
  int GetLocatorNumberCount() const { return static_cast<int>(m_locatorNumbers.size()); }
  // The index is unsigned, so a negative argument turns into a very large index instead of
  // counting from the end.
  int GetLocatorNumber(unsigned index) const { return CtbmlIntListAt(m_locatorNumbers, index); }
  void SetEf(bool ef) { m_ef = ef; }
  bool GetEf() const { return m_ef; }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  std::string m_name;
  int m_referenceSystemId = 0;
  int m_axis = 0;
  // Has to stay equal to the default of kStatusKeywords and to the value skipped when writing.
  int m_is = 1;
  double m_v = 0.0;
  CxmlIntList m_locatorNumbers;
  // Starts as true, so the attribute is written only once the flag has been cleared.
  bool m_ef = true;
};
