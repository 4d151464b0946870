#pragma once
// The rules every element of a project file shares when database objects become markup elements and
// back: element serials and their bases, camera rotations against the markup's three angles, focal
// lengths against horizontal fields of view, the texts of the markup, and the code tables between
// database values and element keywords.
//
// Camera rotations. The markup keeps a rotation as three angles in degrees. With D = diag(1, -1, -1),
// a rotation R is written as the negated angles of N = D R taken as N = Rx(x) Ry(y) Rz(z); reading
// gives D Rx(a) Ry(b) Rz(c) with (a, b, c) the negated angles in radians. There is no special case at
// y = +-90 degrees: atan2 answers what it answers there.
#include <cstdint>
#include <string>

#include "core/CtbString.h"
#include "geometry/CtbMatrix33.h"

class CxmlKeywordTable;

namespace markup_conversions {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// The low 24 bits of an element id: what a project file stores for a reference to it.
int32_t SerialOf(int32_t id);
// The id of kind `kind` whose low 24 bits are those of serial + base; 0 for serial 0 (no element).
int32_t IdFromSerial(int32_t serial, int32_t base, int32_t kind);

void RotationToMarkupAngles(const CtbMatrix33& rotation, double& x, double& y, double& z);
void MarkupAnglesToRotation(double x, double y, double z, CtbMatrix33& rotation);

// The horizontal field of view in degrees of a focal length for an image `width` pixels wide:
// 2 atan(width / 2f), computed as atan2(width 0.5 / f, 1) 114.59155902616465.
double FieldOfViewFromFocal(double focal, double width);
// Back: width 0.5 / tan(fov 0.008726646259971648); 0 on a width of 0, whatever the field of view.
double FocalFromFieldOfView(double fieldOfView, double width);

// The system's text as the markup's UTF-8 text, and back, whatever the process locale. Every
// character comes through; an unpaired surrogate (a byte of a file name that did not decode), which
// no markup text can hold, becomes '?'.
std::string MarkupText(const CtbString& text);
CtbString TextFromMarkup(const std::string& text);

// The element code of a keyword of the table; 0 (written as the empty keyword) for null.
int32_t CodeOfKeyword(const CxmlKeywordTable& table, const char* keyword);

// Database values against keywords; a value without keyword gives null (see each table's use).
// Camera-device states 0 "k", 1 "v", 2 "c", 3 "i".
const char* CameraStateKeyword(int state);
// Locator types 0 "n", 1 "k", 2 "p", 3 "a".
const char* LocatorTypeKeyword(int type);
// View-up codes 0 "n", 1 "r90cw", 2 "r90ccw", 3 "r180"; another value gives "n".
const char* ViewUpKeyword(int viewUp);
// Image-plane kinds 0 and 1 "pln", 2 "cube", 3 "sph", 4 "cyl".
const char* PlaneKindKeyword(int kind);
// Image kinds 0 "n", 1 "e", 2 "o"; another value gives "n".
const char* ImageKindKeyword(int kind);
// Face keys of the marker database 0 "f", 1 "l", 2 "b", 3 "r", 4 "u", 5 "d".
const char* FaceKeyword(int faceKey);

}  // namespace markup_conversions
