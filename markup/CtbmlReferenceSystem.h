/*
 * Holds a coordinate frame as a small tree: a system keeps its id, name and origin locator as
 * plain fields, one slot for a distance and a list of axes. Callers create the children through
 * the system, then fill in the object they get back. Locators are linked by number alone, and no
 * setter here checks that an id names an existing locator.
 */
#pragma once
// A coordinate frame defined by locators: "RSYS" (CtbmlReferenceSystem) names its origin locator
// and holds the axes ("RAXIS", CtbmlReferenceAxis) and an optional known distance ("RDST",
// CtbmlReferenceDistance), all referring to locators by id.
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlKeywordTable.h"
#include "markup/CxmlTypedChildren.h"

class CxmlFormatter;

class CtbmlReferenceAxis : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrA;
  static const std::string kAttrL1;
  static const std::string kAttrL2;
  static const std::string kAttrL3;
  static const CxmlKeywordTable kAxisKeywords;  // "x", "y", "z"; unknown reads as 0

  CtbmlReferenceAxis();
  ~CtbmlReferenceAxis() override;

  // Takes a code of kAxisKeywords, as StringToAxis returns it, and stores it unchecked;
  // WriteAttributes turns it back into text.
  void SetAxis(int code) { m_axis = code; }
  int GetAxis() const { return m_axis; }
  void SetLocator1Id(int id) { m_locator1Id = id; }
  int GetLocator1Id() const { return m_locator1Id; }
  void SetLocator2Id(int id) { m_locator2Id = id; }
  int GetLocator2Id() const { return m_locator2Id; }
  void SetLocator3Id(int id) { m_locator3Id = id; }
  int GetLocator3Id() const { return m_locator3Id; }

  static const std::string& AxisToString(int code);
  static int StringToAxis(const std::string& text);

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  int m_axis = 0;
  // In an axis, 0 means that the locator is not set. Ids are written as unsigned numbers, so they
  // must not be negative.
  int m_locator1Id = 0;
  int m_locator2Id = 0;
  int m_locator3Id = 0;
};

class CtbmlReferenceDistance : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrD;
  static const std::string kAttrL1;
  static const std::string kAttrL2;

  CtbmlReferenceDistance();
  ~CtbmlReferenceDistance() override;

  void SetDistance(double distance) { m_distance = distance; }
  double GetDistance() const { return m_distance; }
  void SetLocator1Id(int id) { m_locator1Id = id; }
  int GetLocator1Id() const { return m_locator1Id; }
  void SetLocator2Id(int id) { m_locator2Id = id; }
  int GetLocator2Id() const { return m_locator2Id; }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  // This is the value a missing "d" stands for. WriteAttributes tests against the same 1.0, so the
  // two have to change together.
  double m_distance = 1.0;
  int m_locator1Id = 0;
  int m_locator2Id = 0;
};

class CtbmlReferenceSystem : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrI;
  static const std::string kAttrN;
  static const std::string kAttrL0;

  CtbmlReferenceSystem();
  ~CtbmlReferenceSystem() override;

  void SetId(int id) { m_id = id; }
  int GetId() const { return m_id; }
  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }
  void SetOriginLocatorId(int id) { m_originLocatorId = id; }
  int GetOriginLocatorId() const { return m_originLocatorId; }

  CtbmlReferenceDistance* CreateReferenceDistance() { return m_referenceDistance.Create(*this); }
  // The distance is optional, so test the pointer before using it.
  CtbmlReferenceDistance* GetReferenceDistance() { return m_referenceDistance.Get(); }
  const CtbmlReferenceDistance* GetReferenceDistance() const { return m_referenceDistance.Get(); }
  CtbmlReferenceAxis* AddReferenceAxis() { return m_referenceAxes.Add(*this); }
  // The count is signed while the index of GetReferenceAxis is unsigned, so a loop over the axes
  // has to convert one of them.
  int GetReferenceAxisCount() const { return m_referenceAxes.GetCount(); }
  CtbmlReferenceAxis* GetReferenceAxis(unsigned index) { return m_referenceAxes.Get(index); }
  const CtbmlReferenceAxis* GetReferenceAxis(unsigned index) const {
    return m_referenceAxes.Get(index);
  }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  // 0 means no id, and "i" is then left out.
  int m_id = 0;
  std::string m_name;
  // 0 means that no origin locator is set, and "l0" is then left out.
  int m_originLocatorId = 0;
  CxmlChildSlot<CtbmlReferenceDistance> m_referenceDistance;
  CxmlChildList<CtbmlReferenceAxis> m_referenceAxes;
};
