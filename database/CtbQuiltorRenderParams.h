#pragma once
// The render request of the system and the project's panorama output settings in one record: the
// rendering data (projection, size, camera, crop and tile, output images, deformation maps) plus the
// output format, the image file type and how output files are named.
#include <cstdio>
#include <memory>

#include "core/CtbString.h"
#include "stitch/CqlRenderingData.h"

class CtbQuiltorRenderParams : public CqlRenderingData {
 public:
  // Cube-face naming.
  static constexpr int kFaceLetters = 0;
  static constexpr int kFaceDigits = 1;

  CtbQuiltorRenderParams();
  // A copy of every setting and marker map, without the output and mask images and without the
  // deformation meshes: those live in the source's memory blocks, which stay the source's.
  CtbQuiltorRenderParams(const CtbQuiltorRenderParams& other);
  CtbQuiltorRenderParams& operator=(const CtbQuiltorRenderParams&) = delete;
  ~CtbQuiltorRenderParams() override = default;

  // The rendering data's reset, then the output settings' defaults and sharpen level 1.
  void SetDefaults();

  bool WriteBinary(FILE* file) const;
  bool ReadBinary(FILE* file);

  // The extension of an image file type 1 to 8 (".jpg" for type 2); empty for any other type.
  static const char* ImageFileExtension(int type);
  // The suffix of cube face 2 to 7 in the given naming; empty for any other face.
  static const char* CubeFaceSuffix(int face, int naming);
  // The width brought into [100, 1000000] and to the nearest multiple of m (a remainder of exactly
  // m / 2 goes down), the bounds themselves moved inwards to multiples of m.
  static int WidthToMultiple(int width, int multiple);

  // What an output format asks of a render: the projection code (0: unchanged), the image file type
  // it settles on given the chosen one, the width multiple, and the extension of the main output
  // (null: the image file type's).
  struct OutputFormatRule {
    int projection;
    int imageFileType;
    int widthMultiple;
    const char* extension;
  };
  // The rule of format 1 to 9 for the chosen image file type; formats without a rule keep everything.
  static OutputFormatRule RuleOfOutputFormat(int format, int imageFileType);

  // 1 to 9, 0 for none chosen.
  int outputFormat = 0;
  // 1 to 8; picks the saver and the extension of image outputs.
  int imageFileType = 0;
  uint8_t cameraFile = 0;
  CtbString outputFolder;
  // Without extension; empty means no output name.
  CtbString outputBaseName;
  int cubeFaceNaming = kFaceLetters;
  uint8_t appendExtension = 1;
};
