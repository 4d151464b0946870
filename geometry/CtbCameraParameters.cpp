#include "geometry/CtbCameraParameters.h"

#include <cstdint>
#include <cstring>

namespace {

bool WriteDouble(FILE* stream, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  return std::fwrite(bytes, sizeof bytes, 1, stream) == 1;
}

// Leaves `value` untouched unless all eight bytes arrived.
bool ReadDouble(FILE* stream, double& value) {
  unsigned char bytes[8];
  if (std::fread(bytes, sizeof bytes, 1, stream) != 1) return false;
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  std::memcpy(&value, &bits, sizeof value);
  return true;
}

}  // namespace

CtbCameraParameters::CtbCameraParameters(double principalX_, double principalY_, double focal_, double distortion_,
                                         const CtbMatrix33& rotation_)
    : focal(focal_), distortion(distortion_), rotation(rotation_), principalX(principalX_), principalY(principalY_) {}

bool CtbCameraParameters::operator==(const CtbCameraParameters& other) const {
  return focal == other.focal && distortion == other.distortion && aspect == other.aspect &&
         rotation == other.rotation && centre == other.centre && principalX == other.principalX &&
         principalY == other.principalY && flag == other.flag;
}

CtbDisto1Camera CtbCameraParameters::GetCamera() const {
  CtbDisto1Camera camera;
  camera.SetParameters(centre, rotation, focal, aspect, CtbVect2<double>(principalX, principalY), distortion);
  return camera;
}

bool CtbCameraParameters::WriteBinary(FILE* stream) const {
  if (!WriteDouble(stream, focal) || !WriteDouble(stream, distortion) || !WriteDouble(stream, aspect)) return false;
  for (double v : rotation.m)
    if (!WriteDouble(stream, v)) return false;
  if (!WriteDouble(stream, centre.x) || !WriteDouble(stream, centre.y) || !WriteDouble(stream, centre.z))
    return false;
  if (!WriteDouble(stream, principalX) || !WriteDouble(stream, principalY)) return false;
  const unsigned char byte = flag ? 1 : 0;
  return std::fwrite(&byte, 1, 1, stream) == 1;
}

bool CtbCameraParameters::ReadBinary(FILE* stream) {
  if (!ReadDouble(stream, focal) || !ReadDouble(stream, distortion) || !ReadDouble(stream, aspect)) return false;
  for (double& v : rotation.m)
    if (!ReadDouble(stream, v)) return false;
  if (!ReadDouble(stream, centre.x) || !ReadDouble(stream, centre.y) || !ReadDouble(stream, centre.z)) return false;
  if (!ReadDouble(stream, principalX) || !ReadDouble(stream, principalY)) return false;
  unsigned char byte;
  if (std::fread(&byte, 1, 1, stream) != 1) return false;
  flag = byte != 0;
  return true;
}
