#pragma once
// CtbmlCameraFrame: the "CFRM" element, one camera state (field of view, distortion, pixel ratio
// and principal point) with an optional translation and rotation; under the project root, a shot or
// a mosaic.
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlTypedChildren.h"

class CxmlFormatter;
class CtbmlRotation;
class CtbmlTranslation;

class CtbmlCameraFrame : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrN;
  static const std::string kAttrT;
  static const std::string kAttrCf;
  static const std::string kAttrFovx;
  static const std::string kAttrRd;
  static const std::string kAttrHd;
  static const std::string kAttrPr;
  static const std::string kAttrPpx;
  static const std::string kAttrPpy;

  CtbmlCameraFrame();
  ~CtbmlCameraFrame() override;

  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }
  void SetTime(int time) { m_time = time; }
  int GetTime() const { return m_time; }
  void SetCf(bool cf) { m_cf = cf; }
  bool GetCf() const { return m_cf; }
  void SetFovX(double fovx) { m_fovX = fovx; }
  double GetFovX() const { return m_fovX; }
  void SetRd(double rd) { m_rd = rd; }
  double GetRd() const { return m_rd; }
  void SetHd(double hd) { m_hd = hd; }
  double GetHd() const { return m_hd; }
  void SetPr(double pr) { m_pr = pr; }
  double GetPr() const { return m_pr; }
  void SetPrincipalPointX(double x) { m_principalPointX = x; }
  double GetPrincipalPointX() const { return m_principalPointX; }
  void SetPrincipalPointY(double y) { m_principalPointY = y; }
  double GetPrincipalPointY() const { return m_principalPointY; }

  CtbmlTranslation* CreateTranslation();
  CtbmlTranslation* GetTranslation() { return m_translation.Get(); }
  const CtbmlTranslation* GetTranslation() const { return m_translation.Get(); }
  CtbmlRotation* CreateRotation();
  CtbmlRotation* GetRotation() { return m_rotation.Get(); }
  const CtbmlRotation* GetRotation() const { return m_rotation.Get(); }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  std::string m_name;
  int m_time = 0;
  bool m_cf = false;
  double m_fovX = 0.0;
  double m_rd = 0.0;
  double m_hd = -1.0;
  double m_pr = 1.0;
  double m_principalPointX = 0.5;
  double m_principalPointY = 0.5;
  CxmlChildSlot<CtbmlTranslation> m_translation;
  CxmlChildSlot<CtbmlRotation> m_rotation;
};
