#pragma once
// A named 3D point tied to a locator of the project database by its element id. The node's own origin
// is the point; its name and type come from the database locator, and the markers that the shots hold
// for it from the database's marker array.
//
// The database is shared by every locator node: each constructor replaces it.
#include "scene/CsgTransformed.h"

class CtbDatabase;
class CtbLocator;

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

  static CtbDatabase* GetDatabase() { return database_; }

 private:
  int locatorId_ = -1;
  static CtbDatabase* database_;
};
