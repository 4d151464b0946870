#pragma once
// A named 3D point tied to a locator of the project database by its element id. The node's own origin
// is the point; its name and type come from the database locator, and the markers that the shots hold
// for it from the database's marker array.
//
// The database is shared by every locator node: each constructor replaces it.
//
// Drawing shows the locator in two places: at its 3D position (unless the view only shows a
// photograph, through a camera that has its image plane and is not positioned), and at its marker on
// the photograph the view's camera shows. Picking finds it by either.
#include "scene/CsgTransformed.h"

class CsgCamera;
class CsgLocatorMaterial;
class CtbDatabase;
class CtbLocator;
class CtbMarker;

class CsgLocator : public CsgTransformed {
 public:
  explicit CsgLocator(CtbDatabase* database);
  ~CsgLocator() override = default;

  bool HasGeometry() const override;

  int GetReferenceId() const { return locatorId_; }
  void SetReferenceId(int id) { locatorId_ = id; }
  // The database locator, or null (always null for id -1).
  CtbLocator* GetDatabaseLocator() const;
  // The database locator's name, or "NoName" without one.
  const CtbString& GetName() const;
  // The database locator exists and its type code is 1 or 3.
  bool IsTypeOneOrThree() const;
  // False when the database locator exists without a position; otherwise the node's own origin.
  bool GetLocalPoint(CtbVect3<double>& out) const;
  // The marker array holds a marker numbered with this locator's id.
  bool HasMarkers() const;
  // Markers on at least two shots, which makes at least one correspondence between them.
  bool IsMatchable() const;

  // The full-resolution marker of this locator on the shot's photograph (frame 0), or null.
  CtbMarker* GetMarker(int shotId) const;
  // The marker on the shot whose image the camera shows on its image plane; null without one.
  CtbMarker* GetMarkerForCamera(const CsgCamera& camera) const;
  // The marker's point on the camera's image plane, in this node's space or in the camera's.
  bool GetMarkerPointInLocator(CtbVect3<double>& out, CsgCamera& camera);
  bool GetMarkerPointInCamera(CtbVect3<double>& out, CsgCamera& camera);
  // The size stored with the marker; true when it is above 0.01.
  bool GetMarkerValue(double& out, const CsgCamera& camera) const;
  // The turn that brings this node's x-y plane to face the camera.
  void GetFacingMatrix(CtbMatrix44& out, CsgCamera& camera);

  // A dot in a black ring at the 3D position, with the name beside it.
  void Draw(CsgDrawContext& context, CsgMaterial* material) override;
  // Mode 10 asks for matchable locators only; the 3D position decides unless the view shows only a
  // photograph, then the marker.
  bool PickInRect(const CtbRect* rect, CsgDrawContext& context, const unsigned* mode, void* extra) override;
  // Strictly within the pick radius of the projected 3D position, or else of the marker (not in mode
  // 9); modes 4 to 7 never pick a locator. The extra argument, when given, is an int that receives
  // the database locator's id.
  bool PickAtPoint(const CtbPoint* point, CsgDrawContext& context, CtbVect3<double>* hit, const unsigned* mode,
                   void* extra) override;
  // Colours: the context's selection colour when selected, else the locator material's.
  void DrawPoint3D(CsgDrawContext& context, bool selected, const CsgLocatorMaterial* material);
  void DrawImagePoint(CsgDrawContext& context, bool selected, const CsgLocatorMaterial* material);
  void DrawLabel(CsgDrawContext& context, bool selected, const CsgLocatorMaterial* material);
  // A circle facing the camera round the 3D position, five times the marker's size in pixels across.
  void DrawSizeCircle(CsgDrawContext& context, bool selected, const CsgLocatorMaterial* material);

  static CtbDatabase* GetDatabase() { return database_; }

 private:
  int locatorId_ = -1;
  static CtbDatabase* database_;
};

// (a - lo) / (hi - lo) from lo upwards, 0 below it.
double LinearRamp(double a, double lo, double hi);
