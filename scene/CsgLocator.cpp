#include "scene/CsgLocator.h"

#include <cmath>

#include "database/CtbDatabase.h"
#include "database/CtbLocator.h"
#include "database/CtbMarker.h"
#include "database/CtbMarkerDatabase.h"
#include "scene/CsgCamera.h"

namespace {

// A marker's size counts from just above this.
constexpr double kMarkerSizeThreshold = 0.01;

CtbVect3<double> Normalized(const CtbVect3<double>& v) {
  const double length = std::sqrt(v.Dot(v));
  return length > 0 ? v / length : v;
}

}  // namespace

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
  int keys[CtbMarkerDatabase::kDimensionCount] = {};
  for (int position = 0; position < markers.GetSize(); ++position) {
    markers.GetKeysAt(0, position, keys);
    if (keys[CtbMarkerDatabase::kDimensionNumber] == locatorId_) return true;
  }
  return false;
}

bool CsgLocator::IsMatchable() const {
  if (locatorId_ == -1 || database_ == nullptr) return false;
  const CtbMarkerDatabase& markers = database_->GetMarkerDatabase();
  int keys[CtbMarkerDatabase::kDimensionCount] = {};
  bool seen = false;
  int firstShot = 0;
  for (int position = 0; position < markers.GetSize(); ++position) {
    markers.GetKeysAt(0, position, keys);
    if (keys[CtbMarkerDatabase::kDimensionNumber] != locatorId_) continue;
    const int shot = keys[CtbMarkerDatabase::kDimensionShot];
    if (!seen) {
      seen = true;
      firstShot = shot;
    } else if (shot != firstShot) {
      return true;
    }
  }
  return false;
}

CtbMarker* CsgLocator::GetMarker(int shotId) const {
  if (locatorId_ == -1 || database_ == nullptr) return nullptr;
  CtbMarkerDatabase& markers = database_->GetMarkerDatabase();
  // The photograph's own markers: full resolution, frame 0.
  const int keys[CtbMarkerDatabase::kDimensionCount] = {CtbMarkerDatabase::kSetFull, 0, shotId, locatorId_};
  if (!markers.Contains(keys)) return nullptr;
  return markers.GetOrInsert(keys);
}

CtbMarker* CsgLocator::GetMarkerForCamera(const CsgCamera& camera) const {
  // The camera shows the shot whose id is its texture id.
  if (!camera.HasImagePlane()) return nullptr;
  return GetMarker(camera.GetTextureId());
}

bool CsgLocator::GetMarkerPointInLocator(CtbVect3<double>& out, CsgCamera& camera) {
  const CtbMarker* marker = GetMarkerForCamera(camera);
  if (marker == nullptr) return false;
  out = WorldToLocalPoint(camera.ImagePixelToWorld(CtbVect2<double>(marker->x, marker->y)));
  return true;
}

bool CsgLocator::GetMarkerPointInCamera(CtbVect3<double>& out, CsgCamera& camera) {
  const CtbMarker* marker = GetMarkerForCamera(camera);
  if (marker == nullptr) return false;
  out = camera.WorldToLocalPoint(camera.ImagePixelToWorld(CtbVect2<double>(marker->x, marker->y)));
  return true;
}

bool CsgLocator::GetMarkerValue(double& out, const CsgCamera& camera) const {
  const CtbMarker* marker = GetMarkerForCamera(camera);
  if (marker == nullptr) return false;
  out = marker->re;
  return out > kMarkerSizeThreshold;
}

void CsgLocator::GetFacingMatrix(CtbMatrix44& out, CsgCamera& camera) {
  const CtbVect3<double> u = camera.WorldToLocalDirection(CtbVect3<double>(0, 1, 0));
  const CtbVect3<double> b = camera.WorldToLocalDirection(CtbVect3<double>(0, 0, 1));
  const CtbVect3<double> x = Normalized(u.Cross(b));
  const CtbVect3<double> y = Normalized(b.Cross(x));
  CtbMatrix44 axes;
  axes.m[0] = x.x;
  axes.m[1] = x.y;
  axes.m[2] = x.z;
  axes.m[4] = y.x;
  axes.m[5] = y.y;
  axes.m[6] = y.z;
  axes.m[8] = b.x;
  axes.m[9] = b.y;
  axes.m[10] = b.z;
  out = axes.Inverse();
}

double LinearRamp(double a, double lo, double hi) { return a >= lo ? (a - lo) / (hi - lo) : 0.0; }
