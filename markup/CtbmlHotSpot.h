/*
 * Keeps a hot spot's settings as plain members and its outline and link address as child elements
 * reached through slots. A Create method makes the child under the hot spot, and the matching Get
 * hands it back. Type and target are stored as integer codes, so a word from the markup has to go
 * through StringToType or StringToTarget before it reaches the setter.
 */
#pragma once
// A hot spot of a mosaic: "HS" (CtbmlHotSpot) with its description, link target and view, its
// outline (one "CTR") and its link address ("URL", CtbmlURLAddress).
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlKeywordTable.h"
#include "markup/CxmlTypedChildren.h"

class CxmlFormatter;
class CtbmlContourMask;

class CtbmlURLAddress : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrT;
  static const std::string kAttrA;
  // "http", "mail", "ftp", "other"; unknown reads as 0. "t" is written on every address.
  static const CxmlKeywordTable kTypeKeywords;

  CtbmlURLAddress();
  ~CtbmlURLAddress() override;

  static const std::string& TypeToString(int code);
  static int StringToType(const std::string& text);
  // Takes the code unchecked; its word is looked up only when the attribute is written.
  void SetType(int code) { m_type = code; }
  int GetType() const { return m_type; }
  void SetAddress(const std::string& address) { m_address = address; }
  const std::string& GetAddress() const { return m_address; }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  int m_type = 0;
  std::string m_address;
};

class CtbmlHotSpot : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrD;
  static const std::string kAttrTg;
  static const std::string kAttrTn;
  static const std::string kAttrQt;
  static const std::string kAttrC;
  static const std::string kAttrP;
  static const std::string kAttrT;
  static const std::string kAttrF;
  // "same", "new", "name", "plug", "play"; unknown reads as 1.
  static const CxmlKeywordTable kTargetKeywords;

  CtbmlHotSpot();
  ~CtbmlHotSpot() override;

  void SetD(const std::string& description) { m_description = description; }
  const std::string& GetD() const { return m_description; }
  static const std::string& TargetToString(int code);
  static int StringToTarget(const std::string& text);
  void SetTarget(int code) { m_target = code; }
  int GetTarget() const { return m_target; }
  // Independent of the target code: a name is written whenever it is not empty, even if the target
  // is not "name".
  void SetTargetName(const std::string& name) { m_targetName = name; }
  const std::string& GetTargetName() const { return m_targetName; }
  void SetQt(bool qt) { m_qt = qt; }
  bool GetQt() const { return m_qt; }
  void SetC(bool c) { m_c = c; }
  bool GetC() const { return m_c; }
  void SetPan(double pan) { m_pan = pan; }
  double GetPan() const { return m_pan; }
  void SetTilt(double tilt) { m_tilt = tilt; }
  double GetTilt() const { return m_tilt; }
  void SetFov(double fov) { m_fov = fov; }
  double GetFov() const { return m_fov; }

  // Lives in the .cpp because the mask class is only forward declared here, whereas
  // CtbmlURLAddress is complete and its Create can be inline.
  CtbmlContourMask* CreateContourMask();
  CtbmlContourMask* GetContourMask() { return m_contourMask.Get(); }
  const CtbmlContourMask* GetContourMask() const { return m_contourMask.Get(); }
  CtbmlURLAddress* CreateURLAddress() { return m_address.Create(*this); }
  CtbmlURLAddress* GetURLAddress() { return m_address.Get(); }
  const CtbmlURLAddress* GetURLAddress() const { return m_address.Get(); }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  std::string m_description;
  // Must stay equal to the 1 tested in WriteAttributes and to the fallback of kTargetKeywords, or
  // a missing "tg" would stand for a different target than the one saved.
  int m_target = 1;
  std::string m_targetName;
  bool m_qt = false;
  bool m_c = false;
  // For pan, tilt and fov alike, 0 is the value that is not written, so a view value set to 0 and
  // one never set look the same in the markup.
  double m_pan = 0.0;
  double m_tilt = 0.0;
  double m_fov = 0.0;
  CxmlChildSlot<CtbmlContourMask> m_contourMask;
  CxmlChildSlot<CtbmlURLAddress> m_address;
};
