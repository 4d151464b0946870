#include "scene/CsgLocator.h"

#include "database/CtbDatabase.h"
#include "database/CtbLocator.h"
#include "database/CtbMarkerDatabase.h"

CtbDatabase* CsgLocator::database_ = nullptr;

CsgLocator::CsgLocator(CtbDatabase* database) {
  database_ = database;
  CtbElementNamed::SetName(CtbString("Locator"));
  hideable_ = true;
}

bool CsgLocator::HasGeometry() const { return true; }

CtbLocator* CsgLocator::GetDatabaseLocator() const {
  if (locatorId_ == -1 || database_ == nullptr) return nullptr;
  return database_->GetLocator(locatorId_);
}

const CtbString& CsgLocator::GetName() const {
  static const CtbString noName("NoName");
  const CtbLocator* locator = GetDatabaseLocator();
  return locator != nullptr ? locator->GetName() : noName;
}

bool CsgLocator::IsTypeOneOrThree() const {
  const CtbLocator* locator = GetDatabaseLocator();
  return locator != nullptr && (locator->type == 1 || locator->type == 3);
}

bool CsgLocator::GetLocalPoint(CtbVect3<double>& out) const {
  const CtbLocator* locator = GetDatabaseLocator();
  if (locator != nullptr && !locator->hasPosition) return false;
  out = CtbVect3<double>(0, 0, 0);
  return true;
}

bool CsgLocator::HasMarkers() const {
  if (locatorId_ == -1 || database_ == nullptr) return false;
  const CtbMarkerDatabase& markers = database_->GetMarkerDatabase();
  int keys[CtbMarkerDatabase::kDimensionCount];
  for (int position = 0; position < markers.GetSize(); ++position) {
    markers.GetKeysAt(0, position, keys);
    if (keys[CtbMarkerDatabase::kDimensionNumber] == locatorId_) return true;
  }
  return false;
}
