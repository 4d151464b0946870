#include "platform/QtMovieCodecs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

#include <jpeglib.h>

#include "platform/PlatJpegDecoder.h"

namespace plat {

namespace {

struct CompressorInfo {
  QtOSType type;
  const char* name;
  int16_t colourDepth;
};
// The installed compressors, in list order. Their component numbers are their 1-based positions.
constexpr CompressorInfo kCompressors[] = {
    {kQtJpegCodecType, "Photo - JPEG", 24},
    {kQtRawCodecType, "None", 24},
};
constexpr int kCompressorCount = int(sizeof(kCompressors) / sizeof(kCompressors[0]));
constexpr size_t kJpegSettingsBytes = 8;

const CompressorInfo* FindCompressor(QtOSType type) {
  for (const auto& c : kCompressors)
    if (c.type == type) return &c;
  return nullptr;
}

std::vector<uint8_t> DefaultSettings(QtOSType type) {
  if (type != kQtJpegCodecType) return {};
  // Version 1, optimised coding off, progressive off.
  return {0, 1, 0, 0, 0, 0, 0, 0};
}

bool SettingsFit(QtOSType type, const std::vector<uint8_t>& settings) {
  if (type != kQtJpegCodecType) return settings.empty();
  return settings.size() == kJpegSettingsBytes && settings[0] == 0 && settings[1] == 1 && settings[2] <= 1 &&
         settings[3] <= 1;
}

struct Instance {
  QtOSType type;
  std::vector<uint8_t> settings;
};
std::mutex g_instancesMutex;
std::map<QtComponentInstance, Instance> g_instances;
QtComponentInstance g_nextInstance = 1;

int JpegQuality(int32_t quality) {
  if (quality >= 1024) return 100;
  int q = int(std::lround(std::clamp(quality, 0, 1023) * 100.0 / 1023.0));
  return std::clamp(q, 1, 100);
}

bool WantsGrey(const QtPixMap& pixels, int16_t depth) {
  if (depth == kQtDepthGrey8 || depth == 8) return true;
  if (depth == 0) return pixels.pixelFormat == kQtPixelFormat8;
  return false;
}

int BytesPerPixel(uint32_t format) {
  switch (format) {
    case kQtPixelFormat8: return 1;
    case kQtPixelFormat24: return 3;
    case kQtPixelFormatBGRA: return 4;
    default: return 0;
  }
}

// One row of the rectangle as grey bytes (BT.601 luma for colour sources, as the image code does).
void GreyRow(const uint8_t* src, uint32_t format, int width, uint8_t* out) {
  const int step = BytesPerPixel(format);
  for (int x = 0; x < width; ++x) {
    const uint8_t* p = src + size_t(x) * step;
    if (step == 1)
      out[x] = p[0];
    else
      out[x] = uint8_t((9798 * p[2] + 19235 * p[1] + 3736 * p[0] + 16384) >> 15);
  }
}

// One row as R G B bytes.
void RgbRow(const uint8_t* src, uint32_t format, int width, uint8_t* out) {
  const int step = BytesPerPixel(format);
  for (int x = 0; x < width; ++x) {
    const uint8_t* p = src + size_t(x) * step;
    if (step == 1) {
      out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = p[0];
    } else {
      out[3 * x] = p[2];
      out[3 * x + 1] = p[1];
      out[3 * x + 2] = p[0];
    }
  }
}

void ThrowOnJpegError(j_common_ptr) { throw jpg_exception(); }

// The compressed bytes go into a buffer each thread keeps from image to image: compressing many tiles
// neither grows a fresh buffer step by step for each nor hands the memory back to the system after
// each (which made every tile fault in and clear its pages anew). The sample then gets one
// allocation of its exact size. A buffer grown past kScratchKept by one large image is released.
struct ScratchDestination {
  jpeg_destination_mgr manager;  // first: libjpeg hands back a pointer to it
  std::vector<uint8_t>* buffer;
};
constexpr size_t kScratchStart = size_t(64) << 10;
constexpr size_t kScratchKept = size_t(16) << 20;

void StartScratch(j_compress_ptr info) {
  auto* destination = reinterpret_cast<ScratchDestination*>(info->dest);
  std::vector<uint8_t>& buffer = *destination->buffer;
  if (buffer.size() < kScratchStart) buffer.resize(kScratchStart);
  destination->manager.next_output_byte = buffer.data();
  destination->manager.free_in_buffer = buffer.size();
}

// Called when the buffer is full: it doubles, keeping what is written.
boolean GrowScratch(j_compress_ptr info) {
  auto* destination = reinterpret_cast<ScratchDestination*>(info->dest);
  std::vector<uint8_t>& buffer = *destination->buffer;
  const size_t used = buffer.size();
  buffer.resize(used * 2);
  destination->manager.next_output_byte = buffer.data() + used;
  destination->manager.free_in_buffer = buffer.size() - used;
  return TRUE;
}

void EndScratch(j_compress_ptr) {}

void IgnoreJpegMessage(j_common_ptr, int) {}
void IgnoreJpegOutput(j_common_ptr) {}

bool CompressJpeg(const QtPixMap& pixels, const QtLongRect& rect, int quality, bool grey, std::vector<uint8_t>* data) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  errors.error_exit = ThrowOnJpegError;
  errors.emit_message = IgnoreJpegMessage;
  errors.output_message = IgnoreJpegOutput;
  thread_local std::vector<uint8_t> scratch;
  ScratchDestination destination{};
  destination.manager.init_destination = StartScratch;
  destination.manager.empty_output_buffer = GrowScratch;
  destination.manager.term_destination = EndScratch;
  destination.buffer = &scratch;
  bool created = false;
  std::vector<uint8_t> row;
  try {
    jpeg_create_compress(&info);
    created = true;
    info.dest = &destination.manager;
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    const bool direct = !grey ? pixels.pixelFormat != kQtPixelFormat8 : pixels.pixelFormat == kQtPixelFormat8;
    if (grey) {
      info.input_components = 1;
      info.in_color_space = JCS_GRAYSCALE;
    } else if (pixels.pixelFormat == kQtPixelFormatBGRA) {
      info.input_components = 4;
      info.in_color_space = JCS_EXT_BGRA;
    } else if (pixels.pixelFormat == kQtPixelFormat24) {
      info.input_components = 3;
      info.in_color_space = JCS_EXT_BGR;
    } else {
      info.input_components = 3;
      info.in_color_space = JCS_RGB;
    }
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Standard Huffman tables, as the picture saver writes by default: one pass over the pixels.
    info.optimize_coding = FALSE;
    jpeg_start_compress(&info, TRUE);
    const int step = BytesPerPixel(pixels.pixelFormat);
    if (!direct) row.resize(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
      const uint8_t* src = pixels.rows[rect.top + y] + size_t(rect.left) * step;
      JSAMPROW line;
      if (direct) {
        line = const_cast<JSAMPROW>(src);
      } else {
        if (grey)
          GreyRow(src, pixels.pixelFormat, width, row.data());
        else
          RgbRow(src, pixels.pixelFormat, width, row.data());
        line = row.data();
      }
      jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
  } catch (const jpg_exception&) {
    if (created) jpeg_destroy_compress(&info);
    return false;
  }
  const size_t written = scratch.size() - destination.manager.free_in_buffer;
  data->assign(scratch.begin(), scratch.begin() + ptrdiff_t(written));
  if (scratch.size() > kScratchKept) std::vector<uint8_t>().swap(scratch);
  return true;
}

void CompressRaw(const QtPixMap& pixels, const QtLongRect& rect, bool grey, std::vector<uint8_t>* data) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const size_t rowBytes = size_t(width) * (grey ? 1 : 3);
  data->resize(rowBytes * size_t(height));
  const int step = BytesPerPixel(pixels.pixelFormat);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = pixels.rows[rect.top + y] + size_t(rect.left) * step;
    uint8_t* out = data->data() + rowBytes * size_t(y);
    if (grey)
      GreyRow(src, pixels.pixelFormat, width, out);
    else
      RgbRow(src, pixels.pixelFormat, width, out);
  }
}

}  // namespace

QtSampleDescription QtImageDescription::ToSampleDescription() const {
  QtByteWriter out;
  out.U16(0);  // version
  out.U16(0);  // revision level
  out.U32(0);  // vendor
  out.U32(0);  // temporal quality
  out.I32(spatialQuality);
  out.I16(width);
  out.I16(height);
  out.Fixed(72.0);
  out.Fixed(72.0);
  // The data size is left 0 ("unknown"): it differs from image to image, and writing it would give
  // every sample a description of its own.
  out.I32(0);
  out.U16(1);  // frames per sample
  out.PascalString(name, 32);
  out.I16(depth);
  out.I16(-1);  // no colour table
  return QtSampleDescription{codecType, std::move(out.Data())};
}

bool QtImageDescription::FromSampleDescription(const QtSampleDescription& description, QtImageDescription* image) {
  if (description.body.size() < 70) return false;
  QtByteReader in(description.body.data(), description.body.size());
  in.Skip(12);
  image->codecType = description.format;
  image->spatialQuality = int32_t(in.U32());
  image->width = int16_t(in.U16());
  image->height = int16_t(in.U16());
  in.Skip(8);
  image->dataSize = int32_t(in.U32());
  in.Skip(2);
  uint8_t length = in.U8();
  image->name.clear();
  for (int i = 0; i < 31; ++i) {
    char c = char(in.U8());
    if (i < std::min<int>(length, 31)) image->name.push_back(c);
  }
  image->depth = int16_t(in.U16());
  return !in.Failed();
}

QtError QtGetMaxCompressionSize(int32_t width, int32_t height, int16_t depth, int32_t, QtOSType codecType,
                                int32_t* size) {
  *size = 0;
  if (!FindCompressor(codecType)) return kQtNoCodec;
  if (width <= 0 || height <= 0) return kQtParamErr;
  const int64_t bytesPerPixel = (depth == kQtDepthGrey8 || depth == 8) ? 1 : 3;
  int64_t bound = int64_t(width) * height * bytesPerPixel;
  // Baseline JPEG at the highest quality can exceed the raw size slightly; headers add a little.
  if (codecType == kQtJpegCodecType) bound = bound + bound / 4 + 4096;
  if (bound > INT32_MAX) return kQtMemFull;
  *size = int32_t(bound);
  return kQtNoError;
}

QtError QtCompressImage(const QtPixMap& pixels, const QtLongRect& rect, int32_t quality, QtOSType codecType, int16_t depth,
                        std::vector<uint8_t>* data, QtImageDescription* description) {
  data->clear();
  const CompressorInfo* compressor = FindCompressor(codecType);
  if (!compressor) return kQtNoCodec;
  if (!pixels.rows || BytesPerPixel(pixels.pixelFormat) == 0) return kQtParamErr;
  if (rect.left < 0 || rect.top < 0 || rect.right <= rect.left || rect.bottom <= rect.top ||
      rect.right > pixels.width || rect.bottom > pixels.height || rect.right - rect.left > 32767 ||
      rect.bottom - rect.top > 32767)
    return kQtParamErr;
  const bool grey = WantsGrey(pixels, depth);
  if (codecType == kQtJpegCodecType) {
    if (!CompressJpeg(pixels, rect, JpegQuality(quality), grey, data)) return kQtParamErr;
  } else {
    CompressRaw(pixels, rect, grey, data);
  }
  if (description) {
    description->codecType = codecType;
    description->width = int16_t(rect.right - rect.left);
    description->height = int16_t(rect.bottom - rect.top);
    // Values asked for at depth 8 are described as such; other single-channel output as grey.
    description->depth = grey ? (depth == 8 ? int16_t(8) : kQtDepthGrey8) : compressor->colourDepth;
    description->spatialQuality = quality;
    description->name = compressor->name;
    description->dataSize = int32_t(data->size());
  }
  return kQtNoError;
}

QtError QtGetCodecNameList(std::vector<uint8_t>* list, int16_t) {
  list->clear();
  if (!QtMovieServicesAvailable()) return kQtNotAvailable;
  QtByteWriter out;
  out.U16(uint16_t(kCompressorCount));
  for (int i = 0; i < kCompressorCount; ++i) {
    out.U32(QtComponent(i + 1));
    out.U32(kCompressors[i].type);
    out.PascalString(kCompressors[i].name, 32);
    out.U32(0);
  }
  *list = std::move(out.Data());
  return kQtNoError;
}

QtComponent QtFindNextComponent(QtComponent previous, QtOSType kind, QtOSType subtype, QtOSType manufacturer) {
  if (!QtMovieServicesAvailable() || (kind != 0 && kind != kQtImageCompressorKind) || manufacturer != 0) return 0;
  for (int i = int(previous); i < kCompressorCount; ++i)
    if (subtype == 0 || kCompressors[i].type == subtype) return QtComponent(i + 1);
  return 0;
}

QtComponentInstance QtOpenComponent(QtComponent component) {
  if (component < 1 || component > QtComponent(kCompressorCount)) return 0;
  std::lock_guard<std::mutex> lock(g_instancesMutex);
  QtComponentInstance instance = g_nextInstance++;
  QtOSType type = kCompressors[component - 1].type;
  g_instances[instance] = Instance{type, DefaultSettings(type)};
  return instance;
}

QtError QtCloseComponent(QtComponentInstance instance) {
  std::lock_guard<std::mutex> lock(g_instancesMutex);
  return g_instances.erase(instance) ? kQtNoError : kQtParamErr;
}

QtError QtImageCodecGetSettings(QtComponentInstance instance, std::vector<uint8_t>* settings) {
  std::lock_guard<std::mutex> lock(g_instancesMutex);
  auto it = g_instances.find(instance);
  if (it == g_instances.end()) return kQtParamErr;
  *settings = it->second.settings;
  return kQtNoError;
}

QtError QtImageCodecSetSettings(QtComponentInstance instance, const std::vector<uint8_t>& settings) {
  std::lock_guard<std::mutex> lock(g_instancesMutex);
  auto it = g_instances.find(instance);
  if (it == g_instances.end() || !SettingsFit(it->second.type, settings)) return kQtParamErr;
  it->second.settings = settings;
  return kQtNoError;
}

QtError QtImageCodecRequestSettings(QtComponentInstance instance) {
  std::lock_guard<std::mutex> lock(g_instancesMutex);
  if (!g_instances.count(instance)) return kQtParamErr;
  return kQtNotAvailable;
}

}  // namespace plat
