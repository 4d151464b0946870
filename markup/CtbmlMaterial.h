#pragma once
// A material of the project's 3D scene: "MTL" (CtbmlMaterial) with an id, a name, an opacity and
// either a plain colour ("C") or a texture map ("MAP", CtbmlTextureMap). The two slots exclude each
// other: the first of the two made is kept; any later one is still attached and written.
#include <string>

#include "markup/CtbmlElementSupport.h"
#include "markup/CxmlElement.h"
#include "markup/CxmlTypedChildren.h"

class CxmlFormatter;
class CtbmlColor;

class CtbmlTextureMap : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrImg;
  static const std::string kAttrSl;

  CtbmlTextureMap();
  ~CtbmlTextureMap() override;

  void SetImageFile(const std::string& file) { m_imageFile = file; }
  const std::string& GetImageFile() const { return m_imageFile; }
  // Appends one shot number to "sl".
  void AddSl(int number) { m_shotList.push_back(number); }
  int GetSlCount() const { return static_cast<int>(m_shotList.size()); }
  int GetSl(unsigned index) const { return CtbmlIntListAt(m_shotList, index); }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  std::string m_imageFile;
  CxmlIntList m_shotList;
};

class CtbmlMaterial : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrI;
  static const std::string kAttrN;
  static const std::string kAttrA;

  // What GetKind reports.
  static constexpr int kColorKind = 0;
  static constexpr int kTextureMapKind = 1;
  static constexpr int kNoKind = 2;

  CtbmlMaterial();
  ~CtbmlMaterial() override;

  void SetId(int id) { m_id = id; }
  int GetId() const { return m_id; }
  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }
  void SetA(double a) { m_a = a; }
  double GetA() const { return m_a; }

  // 0 when the colour slot is filled, 1 when the texture-map slot is, 2 when neither.
  int GetKind() const;
  CtbmlColor* CreateColor();
  CtbmlColor* GetColor() { return m_color.Get(); }
  const CtbmlColor* GetColor() const { return m_color.Get(); }
  CtbmlTextureMap* CreateTextureMap();
  CtbmlTextureMap* GetTextureMap() { return m_textureMap.Get(); }
  const CtbmlTextureMap* GetTextureMap() const { return m_textureMap.Get(); }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  int m_id = 0;
  std::string m_name;
  double m_a = 1.0;
  CxmlChildSlot<CtbmlColor> m_color;
  CxmlChildSlot<CtbmlTextureMap> m_textureMap;
};
