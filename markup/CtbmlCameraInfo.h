#pragma once
// CtbmlCameraInfo: the "CINF" element, one camera device of the project: image size, film back,
// field of view, lens distortion and principal point, each of the four optical parameters with a
// status keyword. A shot refers to it by its id.
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlKeywordTable.h"
#include "markup/CxmlTypedChildren.h"

class CxmlFormatter;
class CtbmlCameraConstraint;

class CtbmlCameraInfo : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrI;
  static const std::string kAttrN;
  static const std::string kAttrSw;
  static const std::string kAttrSh;
  static const std::string kAttrFbs;
  static const std::string kAttrFbw;
  static const std::string kAttrFbh;
  static const std::string kAttrFovs;
  static const std::string kAttrFovx;
  static const std::string kAttrDs;
  static const std::string kAttrRd;
  static const std::string kAttrHd;
  static const std::string kAttrPps;
  static const std::string kAttrPpx;
  static const std::string kAttrPpy;
  static const std::string kAttrA;
  // "k", "c", "v", "i", shared by the four statuses; an unknown keyword reads as 0, which is none
  // of their defaults.
  static const CxmlKeywordTable kStatusKeywords;

  CtbmlCameraInfo();
  ~CtbmlCameraInfo() override;

  void SetId(int id) { m_id = id; }
  int GetId() const { return m_id; }
  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }
  void SetSw(int sw) { m_sw = sw; }
  int GetSw() const { return m_sw; }
  void SetSh(int sh) { m_sh = sh; }
  int GetSh() const { return m_sh; }
  void SetFilmBackStatus(int code) { m_filmBackStatus = code; }
  int GetFilmBackStatus() const { return m_filmBackStatus; }
  void SetFilmBackWidth(double width) { m_filmBackWidth = width; }
  double GetFilmBackWidth() const { return m_filmBackWidth; }
  void SetFilmBackHeight(double height) { m_filmBackHeight = height; }
  double GetFilmBackHeight() const { return m_filmBackHeight; }
  void SetFovStatus(int code) { m_fovStatus = code; }
  int GetFovStatus() const { return m_fovStatus; }
  void SetFovX(double fovx) { m_fovX = fovx; }
  double GetFovX() const { return m_fovX; }
  void SetDistortionStatus(int code) { m_distortionStatus = code; }
  int GetDistortionStatus() const { return m_distortionStatus; }
  void SetRd(double rd) { m_rd = rd; }
  double GetRd() const { return m_rd; }
  void SetHd(double hd) { m_hd = hd; }
  double GetHd() const { return m_hd; }
  void SetPrincipalPointStatus(int code) { m_principalPointStatus = code; }
  int GetPrincipalPointStatus() const { return m_principalPointStatus; }
  void SetPrincipalPointX(double x) { m_principalPointX = x; }
  double GetPrincipalPointX() const { return m_principalPointX; }
  void SetPrincipalPointY(double y) { m_principalPointY = y; }
  double GetPrincipalPointY() const { return m_principalPointY; }
  void SetAspectRatio(double ratio) { m_aspectRatio = ratio; }
  double GetAspectRatio() const { return m_aspectRatio; }

  static const std::string& StatusToString(int code);
  static int StringToStatus(const std::string& text);
  static int StringToFilmBackStatus(const std::string& text) { return StringToStatus(text); }
  static int StringToFovStatus(const std::string& text) { return StringToStatus(text); }
  static int StringToDistortionStatus(const std::string& text) { return StringToStatus(text); }
  static int StringToPrincipalPointStatus(const std::string& text) { return StringToStatus(text); }

  CtbmlCameraConstraint* AddCameraConstraint();
  int GetCameraConstraintCount() const { return m_cameraConstraints.GetCount(); }
  CtbmlCameraConstraint* GetCameraConstraint(unsigned index) {
    return m_cameraConstraints.Get(index);
  }
  const CtbmlCameraConstraint* GetCameraConstraint(unsigned index) const {
    return m_cameraConstraints.Get(index);
  }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  int m_id = 0;
  std::string m_name;
  int m_sw = 0;
  int m_sh = 0;
  int m_filmBackStatus = 1;
  double m_filmBackWidth = 32.0;
  double m_filmBackHeight = 24.0;
  int m_fovStatus = 2;
  double m_fovX = 50.0;
  int m_distortionStatus = 1;
  double m_rd = 0.0;
  double m_hd = -1.0;
  int m_principalPointStatus = 1;
  double m_principalPointX = 0.5;
  double m_principalPointY = 0.5;
  double m_aspectRatio = 1.0;
  CxmlChildList<CtbmlCameraConstraint> m_cameraConstraints;
};
