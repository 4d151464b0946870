/*
 * Translates single values between database objects and project markup: ids to serials, rotation
 * matrices to angles, focal lengths to fields of view, text to UTF-8, and codes to keywords. The
 * functions share no changing state, so they can be called in any order. The angle and lens
 * functions come in pairs built on the same signs and scales, so a change to one needs the
 * matching change in its partner. A keyword found here becomes an element code through
 * CodeOfKeyword.
 */
#include "project/CtbMarkupConversions.h"

#include <cmath>

#include "database/CtbElement.h"
#include "markup/CxmlKeywordTable.h"
#include "markup/CxmlTranscoder.h"

namespace markup_conversions {

namespace {

constexpr double kFieldOfViewScale = 114.59155902616465;  // 2 * 180 / pi
constexpr double kHalfDegree = 0.008726646259971648;      // pi / 360

CtbMatrix33 Product(const CtbMatrix33& a, const CtbMatrix33& b) {
  CtbMatrix33 p = CtbMatrix33::Zero();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) p(i, j) += a(i, k) * b(k, j);
  return p;
}

template <size_t N>
const char* KeywordAt(const char* const (&keywords)[N], int index) {
  return index >= 0 && static_cast<size_t>(index) < N ? keywords[index] : nullptr;
}

}  // namespace

int32_t SerialOf(int32_t id) { return ElementSerialOf(id); }

int32_t IdFromSerial(int32_t serial, int32_t base, int32_t kind) {
  if (serial == 0) return 0;
  // Added unsigned so that an overflow wraps, then cut to the serial bits: serial 0xFFFFFF with
  // base 2 gives 0x1000001, which is kept as 1.
  const uint32_t sum = static_cast<uint32_t>(serial) + static_cast<uint32_t>(base);
  return MakeElementId(kind, static_cast<int32_t>(sum & static_cast<uint32_t>(kElementSerialMask)));
}

void RotationToMarkupAngles(const CtbMatrix33& rotation, double& x, double& y, double& z) {
  CtbMatrix33 n = rotation;
  for (int j = 0; j < 3; ++j) {
    n(1, j) = -n(1, j);
    n(2, j) = -n(2, j);
  }
  // In Rx Ry Rz the last column is (sin b, -sin a cos b, cos a cos b) and the first row starts
  // (cos b cos c, -cos b sin c), so each angle is read from two entries. The square root is never
  // negative, which keeps y within -90 to 90 degrees. The identity matrix is written as x = -180,
  // y = 0, z = 0.
  const double ax = std::atan2(-n(1, 2), n(2, 2));
  const double ay = std::atan2(n(0, 2), std::sqrt(n(0, 0) * n(0, 0) + n(0, 1) * n(0, 1)));
  const double az = std::atan2(-n(0, 1), n(0, 0));
  x = -ax * kDegreesPerRadian;
  y = -ay * kDegreesPerRadian;
  z = -az * kDegreesPerRadian;
}

void MarkupAnglesToRotation(double x, double y, double z, CtbMatrix33& rotation) {
  const double a = x * -kRadiansPerDegree;
  const double b = y * -kRadiansPerDegree;
  const double c = z * -kRadiansPerDegree;
  const CtbMatrix33 rx(1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a));
  const CtbMatrix33 ry(std::cos(b), 0, std::sin(b), 0, 1, 0, -std::sin(b), 0, std::cos(b));
  const CtbMatrix33 rz(std::cos(c), -std::sin(c), 0, std::sin(c), std::cos(c), 0, 0, 0, 1);
  rotation = Product(Product(rx, ry), rz);
  // Undoes the row flip made when writing: x = -180 alone gives Rx = diag(1, -1, -1), which
  // becomes the identity here.
  for (int j = 0; j < 3; ++j) {
    rotation(1, j) = -rotation(1, j);
    rotation(2, j) = -rotation(2, j);
  }
}

double FieldOfViewFromFocal(double focal, double width) {
  // A width of 640 and a focal of 320 give atan(1), 45 degrees, doubled by the scale to 90.
  return std::atan2(width * 0.5 / focal, 1.0) * kFieldOfViewScale;
}

double FocalFromFieldOfView(double fieldOfView, double width) {
  // On a width of 0 every field of view measures a focal of 0; a field of view of 0 would make it
  // 0 / 0, no number, where the save wrote one for a lens it could measure on nothing.
  if (width == 0.0) return 0.0;
  return width * 0.5 / std::tan(fieldOfView * kHalfDegree);
}

std::string MarkupText(const CtbString& text) { return Utf8FromUtf16(text.Units()); }

CtbString TextFromMarkup(const std::string& text) { return CtbString(Utf16FromUtf8(text)); }

int32_t CodeOfKeyword(const CxmlKeywordTable& table, const char* keyword) {
  return keyword == nullptr ? 0 : table.ToCode(keyword);
}

const char* CameraStateKeyword(int state) {
  static const char* const kKeywords[] = {"k", "v", "c", "i"};
  return KeywordAt(kKeywords, state);
}

const char* LocatorTypeKeyword(int type) {
  static const char* const kKeywords[] = {"n", "k", "p", "a"};
  return KeywordAt(kKeywords, type);
}

const char* ViewUpKeyword(int viewUp) {
  static const char* const kKeywords[] = {"n", "r90cw", "r90ccw", "r180"};
  const char* keyword = KeywordAt(kKeywords, viewUp);
  return keyword != nullptr ? keyword : "n";
}

const char* PlaneKindKeyword(int kind) {
  // Kinds 0 and 1 share a keyword, so the markup does not tell them apart.
  static const char* const kKeywords[] = {"pln", "pln", "cube", "sph", "cyl"};
  return KeywordAt(kKeywords, kind);
}

const char* ImageKindKeyword(int kind) {
  static const char* const kKeywords[] = {"n", "e", "o"};
  const char* keyword = KeywordAt(kKeywords, kind);
  return keyword != nullptr ? keyword : "n";
}

const char* FaceKeyword(int faceKey) {
  static const char* const kKeywords[] = {"f", "l", "b", "r", "u", "d"};
  return KeywordAt(kKeywords, faceKey);
}

}  // namespace markup_conversions
