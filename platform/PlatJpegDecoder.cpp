#include "platform/PlatJpegDecoder.h"

#include <cstring>

#include <jerror.h>

namespace plat {

namespace {

void ThrowOnJpegError(j_common_ptr) { throw jpg_exception(); }
void IgnoreJpegOutput(j_common_ptr) {}

// Rows of blocks decoded past the end of the data before a row is repeated: the decoder runs up to
// two block rows ahead of its output, and smooth chroma upsampling reaches one row further.
constexpr JDIMENSION kBlockRowsPastTheEnd = 4;

}  // namespace

JpegDecoder::JpegDecoder() {
  info_.err = jpeg_std_error(&errors_);
  errors_.error_exit = ThrowOnJpegError;
  errors_.emit_message = OnWarning;
  errors_.output_message = IgnoreJpegOutput;
  jpeg_create_decompress(&info_);
  info_.client_data = this;
  created_ = true;
}

JpegDecoder::~JpegDecoder() {
  if (created_) jpeg_destroy_decompress(&info_);
}

void JpegDecoder::OnWarning(j_common_ptr common, int level) {
  // Level -1 is a warning; the sources report running out of bytes as JWRN_JPEG_EOF.
  if (level >= 0 || !common->client_data) return;
  auto* decoder = static_cast<JpegDecoder*>(common->client_data);
  switch (common->err->msg_code) {
    case JWRN_JPEG_EOF:
      decoder->dataEnded_ = true;
      decoder->damaged_ = true;
      break;
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_NOT_SEQUENTIAL:
      decoder->damaged_ = true;
      break;
    default:
      break;
  }
}

void JpegDecoder::ReadFile(FILE* file) { jpeg_stdio_src(&info_, file); }

void JpegDecoder::ReadMemory(const unsigned char* data, size_t size) {
  jpeg_mem_src(&info_, data, static_cast<unsigned long>(size));
}

void JpegDecoder::ReadHeader() { jpeg_read_header(&info_, TRUE); }

bool JpegDecoder::SizeIsPlausible(int64_t dataBytes) const {
  if (info_.arith_code) return true;
  const int64_t pixels = int64_t(info_.image_width) * int64_t(info_.image_height);
  return dataBytes >= 0 && pixels / kMaxJpegPixelsPerByte <= dataBytes;
}

void JpegDecoder::Start() {
  jpeg_start_decompress(&info_);
  delivered_ = 0;
  repeatFrom_ = 0;
  repeating_ = false;
}

void JpegDecoder::NextRow(unsigned char* row) {
  const size_t rowBytes = size_t(info_.output_width) * size_t(info_.output_components);
  if (repeating_) {
    std::memcpy(row, lastRow_.data(), rowBytes);
    ++delivered_;
    return;
  }
  JSAMPROW rows[1] = {row};
  if (jpeg_read_scanlines(&info_, rows, 1) != 1) throw jpg_exception();
  ++delivered_;
  // Only a single scan without restart markers decodes nothing but empty blocks after the end: a
  // restart resets the decoder, and later scans of a multi-scan file still refine earlier blocks.
  if (!dataEnded_ || info_.restart_interval != 0 || jpeg_has_multiple_scans(&info_)) return;
  if (repeatFrom_ == 0) {
    const JDIMENSION blockRow = JDIMENSION(info_.max_v_samp_factor) * DCTSIZE;
    repeatFrom_ = delivered_ + kBlockRowsPastTheEnd * blockRow;
  }
  if (delivered_ >= repeatFrom_) {
    lastRow_.assign(row, row + rowBytes);
    repeating_ = true;
  }
}

void JpegDecoder::Finish() {
  if (!repeating_) jpeg_finish_decompress(&info_);
}

}  // namespace plat
