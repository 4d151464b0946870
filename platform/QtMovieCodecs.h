#pragma once
// The image compressors of our movie services and the component calls that reach them.
//
// Two compressors are installed, in this order: "Photo - JPEG" ('jpeg', baseline JPEG through
// libjpeg, colour or grey) and "None" ('raw ', uncompressed: 24-bit R G B or 8-bit grey rows
// without padding). A compressor is found as a component of kind 'imco' whose subtype is its codec
// type, and opened as an instance that keeps its settings block. The JPEG compressor's settings
// block is 8 bytes: version 1 (16-bit), the optimised-coding and progressive flags (one byte each)
// and four reserved zero bytes; the uncompressed one has none. There is no options dialog on this
// platform: the request-settings call answers kQtNotAvailable and changes nothing.
//
// Quality is QuickTime's scale: 0 minimum, 256 low, 512 normal, 768 high, 1023 maximum, 1024
// lossless. JPEG maps it onto libjpeg's 1 to 100 (quality x 100 / 1023, rounded, at least 1;
// lossless uses 100).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/QtMovie.h"

namespace plat {

constexpr QtOSType kQtJpegCodecType = QtFourCC("jpeg");
constexpr QtOSType kQtRawCodecType = QtFourCC("raw ");
constexpr QtOSType kQtImageCompressorKind = QtFourCC("imco");
// Colour depth 40 asks for 8-bit grey output.
constexpr int16_t kQtDepthGrey8 = 40;

// Pixels to compress: a row table (entry 0 the top row) of 8-bit grey (kQtPixelFormat8), BGR
// (kQtPixelFormat24) or BGRA (kQtPixelFormatBGRA) pixels.
struct QtPixMap {
  const uint8_t* const* rows = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t pixelFormat = 0;
};

// A rectangle of pixels: [left, right) x [top, bottom).
struct QtLongRect {
  int32_t top = 0;
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;
};

// What a compressed image is: the video sample description of QuickTime (codec type, size, depth,
// spatial quality, compressor name).
struct QtImageDescription {
  QtOSType codecType = 0;
  int16_t width = 0;
  int16_t height = 0;
  int16_t depth = 0;
  int32_t spatialQuality = 0;
  std::string name;
  int32_t dataSize = 0;

  QtSampleDescription ToSampleDescription() const;
  // False when the description is not a video one of at least the standard size.
  static bool FromSampleDescription(const QtSampleDescription& description, QtImageDescription* image);
};

// The largest compressed size of a width x height image at that depth, quality and codec; an
// unknown codec gives kQtNoCodec.
QtError QtGetMaxCompressionSize(int32_t width, int32_t height, int16_t depth, int32_t quality, QtOSType codecType,
                                int32_t* size);

// Compresses the rectangle [left, right) x [top, bottom) of the pixels. Depth 0 lets the
// compressor choose (grey stays grey, colour stays colour), kQtDepthGrey8 or 8 make grey output, 24
// and 32 colour.
QtError QtCompressImage(const QtPixMap& pixels, const QtLongRect& rect, int32_t quality, QtOSType codecType, int16_t depth,
                        std::vector<uint8_t>* data, QtImageDescription* description);

// The list of installed compressors as QuickTime hands it out: a 16-bit count, then one 44-byte
// entry per compressor (component, codec type, the type name as a length byte and up to 31
// characters in 32 bytes, name handle 0). Fails with kQtNotAvailable when movie services are off.
QtError QtGetCodecNameList(std::vector<uint8_t>* list, int16_t showAll);

using QtComponent = uint32_t;
using QtComponentInstance = uint32_t;
// The next component after `previous` (0 = from the start) matching kind, subtype and manufacturer
// (0 matches any); 0 when there is none.
QtComponent QtFindNextComponent(QtComponent previous, QtOSType kind, QtOSType subtype, QtOSType manufacturer);
// 0 when it cannot be opened.
QtComponentInstance QtOpenComponent(QtComponent component);
QtError QtCloseComponent(QtComponentInstance instance);
// The instance's current settings block (possibly empty).
QtError QtImageCodecGetSettings(QtComponentInstance instance, std::vector<uint8_t>* settings);
// Replaces the settings; a block the compressor does not recognise is refused with kQtParamErr.
QtError QtImageCodecSetSettings(QtComponentInstance instance, const std::vector<uint8_t>& settings);
QtError QtImageCodecRequestSettings(QtComponentInstance instance);

}  // namespace plat
