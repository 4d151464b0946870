/*
 * Keeps the data of a shot in plain fields and its related elements in typed slots and a list. The
 * setters store what they are given without checks; the fields take effect in the file when
 * WriteAttributes runs. A shot holds at most one time range, image plane and mask plane, but may
 * hold several camera frames. The camera device is referred to by id, not by pointer.
 */
#pragma once
// CtbmlShot: the "SHOT" element, one photograph of the project: id, name, camera device, image
// size, orientation and row and column position, with its time range, camera frames, image plane
// and mask plane as children.
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlKeywordTable.h"
#include "markup/CxmlTypedChildren.h"

class CxmlFormatter;
// Declarations are enough here because the methods that create these children are defined in the
// source file, which includes the full types.
class CtbmlCameraFrame;
class CtbmlImagePlane;
class CtbmlMaskPlane;
class CtbmlTimeRange;

class CtbmlShot : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrI;
  static const std::string kAttrN;
  static const std::string kAttrCi;
  static const std::string kAttrW;
  static const std::string kAttrH;
  static const std::string kAttrVup;
  static const std::string kAttrZ;
  static const std::string kAttrTf;
  static const std::string kAttrRow;
  static const std::string kAttrCol;
  // "n", "r90cw", "r180", "r90ccw"; unknown reads as 1.
  static const CxmlKeywordTable kOrientationKeywords;

  CtbmlShot();
  ~CtbmlShot() override;

  void SetId(int id) { m_id = id; }
  int GetId() const { return m_id; }
  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }
  // Stores only the number; nothing in this class checks that a camera device with this id exists.
  void SetCameraInfoId(int id) { m_cameraInfoId = id; }
  int GetCameraInfoId() const { return m_cameraInfoId; }
  void SetWidth(int width) { m_width = width; }
  int GetWidth() const { return m_width; }
  void SetHeight(int height) { m_height = height; }
  int GetHeight() const { return m_height; }
  // Takes a code of kOrientationKeywords, as StringToOrientation returns it, since WriteAttributes
  // looks the text up again in the same table.
  void SetOrientation(int code) { m_orientation = code; }
  int GetOrientation() const { return m_orientation; }
  void SetZ(double z) { m_z = z; }
  double GetZ() const { return m_z; }
  void SetTf(bool tf) { m_tf = tf; }
  bool GetTf() const { return m_tf; }
  void SetRow(double row) { m_row = row; }
  double GetRow() const { return m_row; }
  void SetColumn(double column) { m_column = column; }
  double GetColumn() const { return m_column; }

  static const std::string& OrientationToString(int code);
  static int StringToOrientation(const std::string& text);

  CtbmlTimeRange* CreateTimeRange();
  // A shot starts without a time range, so test the pointer before using it. The same goes for the
  // image and mask planes.
  CtbmlTimeRange* GetTimeRange() { return m_timeRange.Get(); }
  const CtbmlTimeRange* GetTimeRange() const { return m_timeRange.Get(); }
  CtbmlCameraFrame* AddCameraFrame();
  int GetCameraFrameCount() const { return m_cameraFrames.GetCount(); }
  CtbmlCameraFrame* GetCameraFrame(unsigned index) { return m_cameraFrames.Get(index); }
  const CtbmlCameraFrame* GetCameraFrame(unsigned index) const { return m_cameraFrames.Get(index); }
  CtbmlImagePlane* CreateImagePlane();
  CtbmlImagePlane* GetImagePlane() { return m_imagePlane.Get(); }
  const CtbmlImagePlane* GetImagePlane() const { return m_imagePlane.Get(); }
  CtbmlMaskPlane* CreateMaskPlane();
  CtbmlMaskPlane* GetMaskPlane() { return m_maskPlane.Get(); }
  const CtbmlMaskPlane* GetMaskPlane() const { return m_maskPlane.Get(); }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  // 0 means no id, and "i" is then left out; m_cameraInfoId follows the same rule for "ci".
  int m_id = 0;
  std::string m_name;
  int m_cameraInfoId = 0;
  // A size that was never set is still written, as 0.
  int m_width = 0;
  int m_height = 0;
  // The starting values from here to m_column are the ones WriteAttributes leaves out. Changing
  // one here alone would make a missing attribute ambiguous.
  int m_orientation = 1;
  double m_z = 0.0;
  bool m_tf = true;
  double m_row = 0.0;
  double m_column = 0.0;
  CxmlChildSlot<CtbmlTimeRange> m_timeRange;
  CxmlChildList<CtbmlCameraFrame> m_cameraFrames;
  CxmlChildSlot<CtbmlImagePlane> m_imagePlane;
  CxmlChildSlot<CtbmlMaskPlane> m_maskPlane;
};
