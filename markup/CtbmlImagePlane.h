/*
 * Stores an image plane's settings and gives access to its frames and its equalisation function.
 * Frames sit in a list that grows with AddImageFrame and is read by index below the count, while
 * the equalisation function has a single slot. Each frame in turn has separate lists for markers
 * and contour masks, so an index into one says nothing about the other. Values are held as set and
 * turned into words or numbers only on writing.
 */
#pragma once
// A shot's image source: "IPLN" (CtbmlImagePlane) with the image file or pattern, the frame range
// of a sequence, the projection kind, the interlaced-field mode and "g"; under it the image frames
// ("IFRM", CtbmlImageFrame), each holding the markers and contour masks placed on that frame, and
// at most one equalisation function.
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlKeywordTable.h"
#include "markup/CxmlTypedChildren.h"

class CxmlFormatter;
class CtbmlContourMask;
class CtbmlEqualizationFunction;
class CtbmlMarker;

// Comes before CtbmlImagePlane so that the plane's inline AddImageFrame works on a complete class.
class CtbmlImageFrame : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrT;
  static const std::string kAttrF;
  static const std::string kAttrRl;
  // "na", "f", "r", "b", "l", "u", "d"; unknown reads as 1.
  static const CxmlKeywordTable kFaceKeywords;

  CtbmlImageFrame();
  ~CtbmlImageFrame() override;

  // Stored as given: nothing here compares it with the plane's range or with other frames, so two
  // frames may carry the same time.
  void SetTime(int time) { m_time = time; }
  int GetTime() const { return m_time; }
  static const std::string& FaceToString(int code);
  static int StringToFace(const std::string& text);
  void SetFace(int code) { m_face = code; }
  int GetFace() const { return m_face; }
  void SetRl(int rl) { m_rl = rl; }
  int GetRl() const { return m_rl; }

  CtbmlMarker* AddMarker();
  int GetMarkerCount() const { return m_markers.GetCount(); }
  // The index is unsigned while the count is an int, so a negative int passed here turns into a
  // very large index.
  CtbmlMarker* GetMarker(unsigned index) { return m_markers.Get(index); }
  const CtbmlMarker* GetMarker(unsigned index) const { return m_markers.Get(index); }
  CtbmlContourMask* AddContourMask();
  int GetContourMaskCount() const { return m_contourMasks.GetCount(); }
  CtbmlContourMask* GetContourMask(unsigned index) { return m_contourMasks.Get(index); }
  const CtbmlContourMask* GetContourMask(unsigned index) const { return m_contourMasks.Get(index); }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  int m_time = 0;
  // The initial face, the fallback for an unknown word and the value WriteAttributes omits are all
  // 1 ("f"); the three have to change together.
  int m_face = 1;
  int m_rl = 0;
  CxmlChildList<CtbmlMarker> m_markers;
  CxmlChildList<CtbmlContourMask> m_contourMasks;
};

class CtbmlImagePlane : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrK;
  static const std::string kAttrImg;
  static const std::string kAttrB;
  static const std::string kAttrE;
  static const std::string kAttrS;
  static const std::string kAttrIm;
  static const std::string kAttrG;
  // "pln", "cube", "cyl", "ccyl", "sph"; unknown reads as 1.
  static const CxmlKeywordTable kProjectionKeywords;
  static const CxmlKeywordTable kImKeywords;  // "n", "e", "o"; unknown reads as 1

  CtbmlImagePlane();
  ~CtbmlImagePlane() override;

  static const std::string& ProjectionToString(int code);
  static int StringToProjection(const std::string& text);
  void SetProjection(int code) { m_projection = code; }
  int GetProjection() const { return m_projection; }
  void SetImageFile(const std::string& file) { m_imageFile = file; }
  const std::string& GetImageFile() const { return m_imageFile; }
  // Begin, end and step are independent of each other: no setter checks that begin is not above
  // end or that the step is not 0.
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
  void SetG(double g) { m_g = g; }
  double GetG() const { return m_g; }

  CtbmlImageFrame* AddImageFrame() { return m_imageFrames.Add(*this); }
  int GetImageFrameCount() const { return m_imageFrames.GetCount(); }
  CtbmlImageFrame* GetImageFrame(unsigned index) { return m_imageFrames.Get(index); }
  const CtbmlImageFrame* GetImageFrame(unsigned index) const { return m_imageFrames.Get(index); }
  // Defined in the .cpp because the equalisation class is only named here.
  CtbmlEqualizationFunction* CreateEqualizationFunction();
  CtbmlEqualizationFunction* GetEqualizationFunction() { return m_equalizationFunction.Get(); }
  const CtbmlEqualizationFunction* GetEqualizationFunction() const {
    return m_equalizationFunction.Get();
  }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  // Code 1 is "cube", the second word of the table and not the first, so a plane without "k" is a
  // cube and a "pln" plane (code 0) has to write it.
  int m_projection = 1;
  std::string m_imageFile;
  int m_begin = 0;
  int m_end = 0;
  int m_step = 1;
  int m_im = 1;
  double m_g = 1.0;
  CxmlChildList<CtbmlImageFrame> m_imageFrames;
  CxmlChildSlot<CtbmlEqualizationFunction> m_equalizationFunction;
};
