#pragma once
// CtbmlMaskPlane: the "MPLN" element, the mask plane of a shot: an image file or pattern with its
// frame range and field mode (as the image plane has them), a flag "v" and a channel "c". Left out
// of the file when every attribute holds its default. Read and written back as it stands.
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlKeywordTable.h"

class CxmlFormatter;

class CtbmlMaskPlane : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrImg;
  static const std::string kAttrB;
  static const std::string kAttrE;
  static const std::string kAttrS;
  static const std::string kAttrIm;
  static const std::string kAttrV;
  static const std::string kAttrC;
  static const CxmlKeywordTable kImKeywords;       // "n", "e", "o"; unknown reads as 1
  static const CxmlKeywordTable kChannelKeywords;  // "a", "r", "g", "b"; unknown reads as 2

  CtbmlMaskPlane();
  ~CtbmlMaskPlane() override;

  void SetImageFile(const std::string& file) { m_imageFile = file; }
  const std::string& GetImageFile() const { return m_imageFile; }
  void SetBegin(int begin) { m_begin = begin; }
  int GetBegin() const { return m_begin; }
  void SetEnd(int end) { m_end = end; }
  int GetEnd() const { return m_end; }
  void SetStep(int step) { m_step = step; }
  int GetStep() const { return m_step; }
  static const std::string& ImToString(int code);
  static int StringToIm(const std::string& text);
  void SetIm(int code) { m_im = code; }
  int GetIm() const { return m_im; }
  void SetValue(bool value) { m_value = value; }
  bool GetValue() const { return m_value; }
  static const std::string& ChannelToString(int code);
  static int StringToChannel(const std::string& text);
  void SetChannel(int code) { m_channel = code; }
  int GetChannel() const { return m_channel; }

  // True when every attribute holds its default; generic attributes do not count.
  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  std::string m_imageFile;
  int m_begin = 0;
  int m_end = 0;
  int m_step = 1;
  int m_im = 1;
  bool m_value = false;
  int m_channel = 2;
};
