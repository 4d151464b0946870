/*
 * Holds a point's id, name and flags, with position and colour as optional children in a slot
 * each. The Create methods make a child under the locator, and the Get methods read the slot.
 * Setters store values unchecked, so a "u" word has to be turned into its code by StringToU first.
 */
#pragma once
// CtbmlLocator: the "L" element, one 3D reference point of the project with an optional position
// ("P") and colour ("C").
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlKeywordTable.h"
#include "markup/CxmlTypedChildren.h"

class CxmlFormatter;
class CtbmlColor;
class CtbmlPosition;

class CtbmlLocator : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrI;
  static const std::string kAttrN;
  static const std::string kAttrU;
  static const std::string kAttrA;
  static const std::string kAttrD;
  static const CxmlKeywordTable kUKeywords;  // "n", "k", "p", "a"; unknown reads as 3

  CtbmlLocator();
  ~CtbmlLocator() override;

  // Does not touch the document: RegisterLocator files the element by id in a separate step, and
  // an id changed after that is not followed by the map.
  void SetId(int id) { m_id = id; }
  int GetId() const { return m_id; }
  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }
  void SetU(int code) { m_u = code; }
  int GetU() const { return m_u; }
  void SetA(bool a) { m_a = a; }
  bool GetA() const { return m_a; }
  void SetD(bool d) { m_d = d; }
  bool GetD() const { return m_d; }

  static const std::string& UToString(int code);
  static int StringToU(const std::string& text);

  CtbmlPosition* CreatePosition();
  CtbmlPosition* GetPosition() { return m_position.Get(); }
  const CtbmlPosition* GetPosition() const { return m_position.Get(); }
  CtbmlColor* CreateColor();
  CtbmlColor* GetColor() { return m_color.Get(); }
  const CtbmlColor* GetColor() const { return m_color.Get(); }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  // An id of 0 is not written, so a locator that is to be referred to by id in the markup needs
  // another number.
  int m_id = 0;
  std::string m_name;
  int m_u = 3;
  bool m_a = false;
  bool m_d = true;
  CxmlChildSlot<CtbmlPosition> m_position;
  CxmlChildSlot<CtbmlColor> m_color;
};
