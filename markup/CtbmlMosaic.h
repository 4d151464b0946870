/*
 * Holds the data of a mosaic and of two of its children in memory, between the code that fills
 * them and the formatter that writes them. Setters store values unchecked. Add and Create methods
 * attach a new child and return it for the caller to fill, while the matching Get methods reach
 * the children kept in typed lists and slots. The initial field values double as the file
 * defaults, so they must agree with the comparisons in WriteAttributes.
 */
#pragma once
// One stitched assembly of the project: "MOSAIC" (CtbmlMosaic) with its name, camera information,
// shot list and two real settings, and as children its stitchings, camera frames, hot spots, output
// settings ("PAN"), render area ("RDA", CtbmlRenderArea) and horizon ("HZ", CtbmlHorizon). The
// horizon is left out of the file when it carries nothing.
#include <string>

#include "markup/CtbmlElementSupport.h"
#include "markup/CxmlElement.h"
#include "markup/CxmlKeywordTable.h"
#include "markup/CxmlTypedChildren.h"

// Declarations are enough for the pointers returned here; code that uses one of these children
// must include its own header.
class CxmlFormatter;
class CtbmlCameraFrame;
class CtbmlHotSpot;
class CtbmlPanorama;
class CtbmlRectangle;
class CtbmlRotation;
class CtbmlStitching;

// Size, projection and an optional rectangle of the output. The projection is kept as a code, and
// the two static converters map it to and from the keyword in the file.
class CtbmlRenderArea : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrW;
  static const std::string kAttrH;
  static const std::string kAttrK;
  // "pln", "cyl", "sph" (not the image plane's table); unknown reads as 1.
  static const CxmlKeywordTable kProjectionKeywords;

  CtbmlRenderArea();
  ~CtbmlRenderArea() override;

  void SetWidth(int width) { m_width = width; }
  int GetWidth() const { return m_width; }
  void SetHeight(int height) { m_height = height; }
  int GetHeight() const { return m_height; }
  static const std::string& ProjectionToString(int code);
  static int StringToProjection(const std::string& text);
  void SetProjection(int code) { m_projection = code; }
  int GetProjection() const { return m_projection; }

  // Returns the rectangle just made. GetRectangle returns the kept one, which is null until the
  // first call and stays the first one if this is called again.
  CtbmlRectangle* CreateRectangle();
  CtbmlRectangle* GetRectangle() { return m_rectangle.Get(); }
  const CtbmlRectangle* GetRectangle() const { return m_rectangle.Get(); }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  int m_width = 0;
  int m_height = 0;
  // Must equal the fallback of kProjectionKeywords and the value tested in WriteAttributes;
  // otherwise a left-out "k" would read back as another projection.
  int m_projection = 1;
  CxmlChildSlot<CtbmlRectangle> m_rectangle;
};

// One flag and an optional rotation. It is the one class here that can report itself default, and
// it does so by asking its child too.
class CtbmlHorizon : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrEf;

  CtbmlHorizon();
  ~CtbmlHorizon() override;

  void SetEf(bool ef) { m_ef = ef; }
  bool GetEf() const { return m_ef; }
  CtbmlRotation* CreateRotation();
  // Null until CreateRotation has been called, so check before use.
  CtbmlRotation* GetRotation() { return m_rotation.Get(); }
  const CtbmlRotation* GetRotation() const { return m_rotation.Get(); }

  // True when ef is set and the kept rotation (if any) is default; a rotation made by a second
  // CreateRotation is not consulted.
  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  // True is the default, so a missing "ef" must be read as true.
  bool m_ef = true;
  CxmlChildSlot<CtbmlRotation> m_rotation;
};

// The top element of this group. Stitchings, camera frames and hot spots may repeat and sit in
// lists; the panorama, render area and horizon are single and sit in slots.
class CtbmlMosaic : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrN;
  static const std::string kAttrCi;
  static const std::string kAttrSl;
  static const std::string kAttrGcu;
  static const std::string kAttrGcl;

  CtbmlMosaic();
  ~CtbmlMosaic() override;

  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }
  // An id of 0 stands for none and is left out of the file.
  void SetCameraInfoId(int id) { m_cameraInfoId = id; }
  int GetCameraInfoId() const { return m_cameraInfoId; }
  // Appends one shot number to "sl".
  void SetShotList(int number) { m_shotList.push_back(number); }
  // SetShotList adds rather than replaces: after SetShotList(3) and SetShotList(5) the count is 2
  // and GetShotList(1) gives 5. Setting the same list twice doubles it.
  int GetShotListCount() const { return static_cast<int>(m_shotList.size()); }
  int GetShotList(unsigned index) const { return CtbmlIntListAt(m_shotList, index); }
  void SetGcu(double gcu) { m_gcu = gcu; }
  double GetGcu() const { return m_gcu; }
  void SetGcl(double gcl) { m_gcl = gcl; }
  double GetGcl() const { return m_gcl; }

  // Every call adds a further stitching, which is then found at index GetStitchingCount() - 1.
  CtbmlStitching* AddStitching();
  int GetStitchingCount() const { return m_stitchings.GetCount(); }
  CtbmlStitching* GetStitching(unsigned index) { return m_stitchings.Get(index); }
  const CtbmlStitching* GetStitching(unsigned index) const { return m_stitchings.Get(index); }
  CtbmlCameraFrame* AddCameraFrame();
  int GetCameraFrameCount() const { return m_cameraFrames.GetCount(); }
  CtbmlCameraFrame* GetCameraFrame(unsigned index) { return m_cameraFrames.Get(index); }
  const CtbmlCameraFrame* GetCameraFrame(unsigned index) const { return m_cameraFrames.Get(index); }
  CtbmlHotSpot* AddHotSpot();
  int GetHotSpotCount() const { return m_hotSpots.GetCount(); }
  CtbmlHotSpot* GetHotSpot(unsigned index) { return m_hotSpots.Get(index); }
  const CtbmlHotSpot* GetHotSpot(unsigned index) const { return m_hotSpots.Get(index); }
  CtbmlPanorama* CreatePanorama();
  CtbmlPanorama* GetPanorama() { return m_panorama.Get(); }
  const CtbmlPanorama* GetPanorama() const { return m_panorama.Get(); }
  // Can be defined inline, unlike CreatePanorama, because CtbmlRenderArea is complete at this
  // point.
  CtbmlRenderArea* CreateRenderArea() { return m_renderArea.Create(*this); }
  CtbmlRenderArea* GetRenderArea() { return m_renderArea.Get(); }
  const CtbmlRenderArea* GetRenderArea() const { return m_renderArea.Get(); }
  // Creating a horizon does not by itself put one in the file: left untouched, it still counts as
  // default.
  CtbmlHorizon* CreateHorizon() { return m_horizon.Create(*this); }
  CtbmlHorizon* GetHorizon() { return m_horizon.Get(); }
  const CtbmlHorizon* GetHorizon() const { return m_horizon.Get(); }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  std::string m_name;
  int m_cameraInfoId = 0;
  CxmlIntList m_shotList;
  // Starts at 1.0, not 0.0, and m_gcl does the same; WriteAttributes compares both with 1.0.
  double m_gcu = 1.0;
  double m_gcl = 1.0;
  CxmlChildList<CtbmlStitching> m_stitchings;
  CxmlChildList<CtbmlCameraFrame> m_cameraFrames;
  CxmlChildSlot<CtbmlPanorama> m_panorama;
  CxmlChildSlot<CtbmlRenderArea> m_renderArea;
  CxmlChildSlot<CtbmlHorizon> m_horizon;
  CxmlChildList<CtbmlHotSpot> m_hotSpots;
};
