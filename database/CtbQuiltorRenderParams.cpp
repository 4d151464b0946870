/*
 * Builds, copies and stores one render request, and turns small integer codes into file names,
 * sizes and projections. The default constructor goes through SetDefaults, whereas the copy
 * constructor assigns field by field. WriteBinary and ReadBinary mirror each other, so a field
 * added to one must be added to the other at the same place and width. Crop, tile, auxiliary and
 * sharpen settings are not part of that record and keep their present values after a read. The
 * static helpers use no instance state.
 */
#include "database/CtbQuiltorRenderParams.h"

#include "database/CtbBinaryRecord.h"

namespace {

constexpr int kMinimumWidth = 100;
constexpr int kMaximumWidth = 1000000;

}  // namespace

CtbQuiltorRenderParams::CtbQuiltorRenderParams() { SetDefaults(); }

// The base is built fresh, not copied, so anything left out of this list silently keeps its
// default in the copy. A new setting in either class has to be added here.
CtbQuiltorRenderParams::CtbQuiltorRenderParams(const CtbQuiltorRenderParams& other) : CqlRenderingData() {
  observations = other.observations;
  targets = other.targets;
  displacements = other.displacements;
  borderCounter = other.borderCounter;
  projection = other.projection;
  cubeFace = other.cubeFace;
  blockMode = other.blockMode;
  orientation = other.orientation;
  deformationOff = other.deformationOff;
  sharpenLevel = other.sharpenLevel;
  camera = other.camera;
  referenceWidth = other.referenceWidth;
  referenceHeight = other.referenceHeight;
  referenceFocal = other.referenceFocal;
  width = other.width;
  height = other.height;
  channels = other.channels;
  bitsPerChannel = other.bitsPerChannel;
  cropFlag = other.cropFlag;
  cropX = other.cropX;
  cropY = other.cropY;
  cropWidth = other.cropWidth;
  cropHeight = other.cropHeight;
  tileFlag = other.tileFlag;
  tileX = other.tileX;
  tileY = other.tileY;
  tileWidth = other.tileWidth;
  tileHeight = other.tileHeight;
  auxiliaryFlag = other.auxiliaryFlag;
  auxiliaryX = other.auxiliaryX;
  auxiliaryY = other.auxiliaryY;
  auxiliaryWidth = other.auxiliaryWidth;
  auxiliaryHeight = other.auxiliaryHeight;
  outputFormat = other.outputFormat;
  imageFileType = other.imageFileType;
  cameraFile = other.cameraFile;
  outputFolder = other.outputFolder;
  outputBaseName = other.outputBaseName;
  cubeFaceNaming = other.cubeFaceNaming;
  appendExtension = other.appendExtension;
}

void CtbQuiltorRenderParams::SetDefaults() {
  CqlRenderingData::Reset();
  outputFormat = 0;
  imageFileType = 0;
  cameraFile = 0;
  outputFolder = CtbString();
  outputBaseName = CtbString();
  cubeFaceNaming = kFaceLetters;
  appendExtension = 1;
  // This field is inherited, so it is set after Reset to make level 1 the final value.
  sharpenLevel = 1;
}

const char* CtbQuiltorRenderParams::ImageFileExtension(int type) {
  static constexpr const char* kExtensions[] = {".iff", ".jpg", ".pic", ".png", ".ppm", ".sgi", ".tga", ".tif"};
  // Types count from 1: type 4 reads index 3, ".png". The range test comes first, so type 0 never
  // indexes the table.
  return type >= 1 && type <= 8 ? kExtensions[type - 1] : "";
}

const char* CtbQuiltorRenderParams::CubeFaceSuffix(int face, int naming) {
  static constexpr const char* kLetters[] = {"_f", "_r", "_b", "_l", "_u", "_d"};
  static constexpr const char* kDigits[] = {"1", "2", "3", "4", "5", "6"};
  if (face < 2 || face > 7) return "";
  // Face 2 is index 0, so face 5 gives "_l" or "4". A naming code other than kFaceDigits counts as
  // letters.
  return naming == kFaceDigits ? kDigits[face - 2] : kLetters[face - 2];
}

int CtbQuiltorRenderParams::WidthToMultiple(int width, int multiple) {
  // Guards the modulo below against zero; the width then comes back without being clamped.
  if (multiple <= 0) return width;
  // A bound that is no multiple moves in by one whole multiple, and the rounding below finishes
  // the job without leaving the range. With multiple 24, a width of 50 becomes 124 and then 120; a
  // width of 2000000 becomes 999976 and then 999984.
  const int lower = kMinimumWidth % multiple == 0 ? kMinimumWidth : kMinimumWidth + multiple;
  const int upper = kMaximumWidth % multiple == 0 ? kMaximumWidth : kMaximumWidth - multiple;
  if (width < lower) width = lower;
  if (width > upper) width = upper;
  // With multiple 24, 1020 leaves 12 and goes down to 1008, while 1021 leaves 13 and goes up to
  // 1032.
  const int remainder = width % multiple;
  // Exactly half way goes down.
  return 2 * remainder <= multiple ? width - remainder : width - remainder + multiple;
}

CtbQuiltorRenderParams::OutputFormatRule CtbQuiltorRenderParams::RuleOfOutputFormat(int format,
                                                                                    int imageFileType) {
  // The still-image formats 5 to 9 need a concrete type, so 0 or a type above 8 becomes 2, ".jpg".
  // Formats 1 to 3 pass the chosen type through as it is.
  const int imageType = imageFileType == 0 || imageFileType > 8 ? 2 : imageFileType;
  switch (format) {
    case 1: return {kCylinder, imageFileType, 24, ".mov"};
    case 2: return {kCube, imageFileType, 2, ".mov"};
    case 3: return {kCube, imageFileType, 2, ".w3d"};
    // This format takes only types 2 and 4; a choice of 8, for instance, settles on 2.
    case 4: return {kCube, imageFileType == 2 || imageFileType == 4 ? imageFileType : 2, 2, ".wrl"};
    case 5: return {kPlane, imageType, 2, nullptr};
    case 6: return {kCube, imageType, 2, nullptr};
    case 7: return {kSphere, imageType, 4, nullptr};
    case 8: return {kCylinder, imageType, 2, nullptr};
    case 9: return {0, imageType, 2, nullptr};
    default: return {0, imageFileType, 1, nullptr};
  }
}

bool CtbQuiltorRenderParams::WriteBinary(FILE* file) const {
  // The chain stops at the first failed write, so false can leave a partial record in the file.
  return WriteRecordInt32(file, outputFormat) && WriteRecordInt32(file, projection) &&
         WriteRecordInt32(file, imageFileType) && WriteRecordInt32(file, cubeFace) &&
         WriteRecordInt32(file, blockMode) && WriteRecordInt32(file, orientation) && camera.WriteBinary(file) &&
         WriteRecordInt32(file, referenceWidth) && WriteRecordInt32(file, referenceHeight) &&
         WriteRecordDouble(file, referenceFocal) && WriteRecordByte(file, cameraFile) &&
         WriteRecordInt32(file, width) && WriteRecordInt32(file, height) && WriteRecordInt32(file, channels) &&
         WriteRecordInt32(file, bitsPerChannel) && outputFolder.Write(file) && outputBaseName.Write(file) &&
         WriteRecordInt32(file, cubeFaceNaming) && WriteRecordByte(file, appendExtension);
}

bool CtbQuiltorRenderParams::ReadBinary(FILE* file) {
  int32_t value = 0;
  // Reads through a fixed 32-bit local, so a failed read leaves its target unchanged. Fields read
  // earlier in the chain have already been overwritten by then.
  const auto readInt = [&](int& target) {
    if (!ReadRecordInt32(file, value)) return false;
    target = value;
    return true;
  };
  return readInt(outputFormat) && readInt(projection) && readInt(imageFileType) && readInt(cubeFace) &&
         readInt(blockMode) && readInt(orientation) && camera.ReadBinary(file) &&
         ReadRecordInt32(file, referenceWidth) && ReadRecordInt32(file, referenceHeight) &&
         ReadRecordDouble(file, referenceFocal) && ReadRecordByte(file, cameraFile) && readInt(width) &&
         readInt(height) && readInt(channels) && readInt(bitsPerChannel) && outputFolder.Read(file) &&
         outputBaseName.Read(file) && readInt(cubeFaceNaming) && ReadRecordByte(file, appendExtension);
}
