/*
 * Keeps the settings as plain values behind simple accessors, with keyword attributes stored as
 * int codes rather than text. Static converters translate between the two forms, and the
 * WriteAttributes overrides are the place where stored values become output. Nothing is checked on
 * the way in, so callers should obtain codes from the converters. The second class links shots by
 * number only and holds no pointer to a shot.
 */
#pragma once
// CtbmlPanorama: the "PAN" element, the output settings of a mosaic (format, image file type,
// sharpening, render method, path, sizes, cube-face naming and two flags).
#include <cstdint>
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlKeywordTable.h"

class CxmlFormatter;

class CtbmlPanorama : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrPf;
  static const CxmlKeywordTable kPanoramaFormatKeywords;  // "qt4" ... "pln"
  static const std::string kAttrIf;
  static const CxmlKeywordTable kImageFormatKeywords;  // "jpg" ... "tif"
  static const std::string kAttrSf;
  static const CxmlKeywordTable kSfKeywords;  // "none", "normal", "more", "most"
  static const std::string kAttrRm;
  static const CxmlKeywordTable kRenderModeKeywords;  // "blnd", "warp"
  static const std::string kAttrPath;
  static const std::string kAttrFx;
  static const std::string kAttrVw;
  static const std::string kAttrVh;
  static const std::string kAttrCx;
  static const CxmlKeywordTable kCxKeywords;  // "num", "tb"
  static const std::string kAttrW;
  static const std::string kAttrH;
  static const std::string kAttrCam;

  CtbmlPanorama();
  ~CtbmlPanorama() override;

  // Takes the code as given, without a range check; a code that did not come from
  // StringToPanoramaFormat is first looked up when the element is written. The other code setters
  // behave alike.
  void SetPanoramaFormat(int code) { m_panoramaFormat = code; }
  int GetPanoramaFormat() const { return m_panoramaFormat; }
  void SetImageFormat(int code) { m_imageFormat = code; }
  int GetImageFormat() const { return m_imageFormat; }
  void SetSf(int code) { m_sf = code; }
  int GetSf() const { return m_sf; }
  void SetRenderMode(int code) { m_renderMode = code; }
  int GetRenderMode() const { return m_renderMode; }
  void SetPath(const std::string& path) { m_path = path; }
  const std::string& GetPath() const { return m_path; }
  void SetFx(bool fx) { m_fx = fx; }
  bool GetFx() const { return m_fx; }
  void SetVw(uint32_t vw) { m_vw = vw; }
  uint32_t GetVw() const { return m_vw; }
  void SetVh(uint32_t vh) { m_vh = vh; }
  uint32_t GetVh() const { return m_vh; }
  void SetCx(int code) { m_cx = code; }
  int GetCx() const { return m_cx; }
  void SetWidth(uint32_t width) { m_width = width; }
  uint32_t GetWidth() const { return m_width; }
  void SetHeight(uint32_t height) { m_height = height; }
  uint32_t GetHeight() const { return m_height; }
  void SetCam(bool cam) { m_cam = cam; }
  bool GetCam() const { return m_cam; }

  // Keyword codecs; an unknown keyword reads as the attribute's default code.
  static const std::string& PanoramaFormatToString(int code);
  // Because unknown text becomes 9, and 9 is not written, an unrecognised pf keyword disappears
  // from the element when it is written again. The same happens with the other four keyword
  // attributes and their own default codes.
  static int StringToPanoramaFormat(const std::string& text);
  static const std::string& ImageFormatToString(int code);
  static int StringToImageFormat(const std::string& text);
  static const std::string& SfToString(int code);
  static int StringToSf(const std::string& text);
  static const std::string& RenderModeToString(int code);
  static int StringToRenderMode(const std::string& text);
  static const std::string& CxToString(int code);
  static int StringToCx(const std::string& text);

  // Answers false even for an element nobody has touched, since vw and vh are written in that
  // state too.
  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  // These initial codes repeat the default given to each keyword table and the constant tested in
  // WriteAttributes. If one of them moves alone, a value that was really set can be omitted, or a
  // default can show up in the file.
  int m_panoramaFormat = 9;
  int m_imageFormat = 1;
  int m_sf = 1;
  int m_renderMode = 2;
  std::string m_path;
  bool m_fx = true;
  uint32_t m_vw = 0;
  uint32_t m_vh = 0;
  int m_cx = 2;
  // A size of 0 counts as not set and leaves the attribute out, so an explicit 0 cannot be told
  // from a missing one after writing.
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  bool m_cam = false;
};

// CtbmlStitching: the "STITCH" element, a stitched shot of a mosaic ("s1") and optionally a shot
// linked to it ("s2"), both as shot numbers.
class CtbmlStitching : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrS1;
  static const std::string kAttrS2;

  CtbmlStitching();
  ~CtbmlStitching() override;

  void SetShot1Id(uint32_t id) { m_shot1Id = id; }
  uint32_t GetShot1Id() const { return m_shot1Id; }
  void SetShot2Id(uint32_t id) { m_shot2Id = id; }
  uint32_t GetShot2Id() const { return m_shot2Id; }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  uint32_t m_shot1Id = 0;
  // The value 0 is reserved for having no second shot.
  uint32_t m_shot2Id = 0;
};
