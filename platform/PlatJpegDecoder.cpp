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
  progress_ = jpeg_progress_mgr{};
  progress_.progress_monitor = OnProgress;
  jpeg_create_decompress(&info_);
  info_.progress = &progress_;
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
      // The bytes ran out, but the Huffman decoders tell on their own when they needed bits that
      // were not there (JWRN_HIT_MARKER): a file that lost only its end marker, or bytes after its
      // last scan's data, is whole. Whether later scans are missing is known once every scan was
      // read (Start). The arithmetic decoder reads zeros past the end of its data without a word,
      // so for it the end of the bytes is all there is to go by.
      decoder->dataEnded_ = true;
      if (reinterpret_cast<j_decompress_ptr>(common)->arith_code) decoder->damaged_ = true;
      break;
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
      decoder->damaged_ = true;
      break;
    default:
      // JWRN_NOT_SEQUENTIAL (a sequential scan naming a spectral range, which its decoder does not
      // use), extraneous bytes between segments and the like lose no pixel.
      break;
  }
}

void JpegDecoder::OnProgress(j_common_ptr common) {
  if (!common->is_decompressor || !common->client_data) return;
  auto* decoder = static_cast<JpegDecoder*>(common->client_data);
  const auto* info = reinterpret_cast<j_decompress_ptr>(common);
  for (int i = 0; i < info->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
    if (const jpeg_component_info* component = info->cur_comp_info[i])
      if (component->component_index >= 0 && component->component_index < 32)
        decoder->scannedComponents_ |= uint32_t{1} << component->component_index;
}

bool JpegDecoder::EveryCoefficientRead() const {
  // A single scan holds every component.
  if (!info_.progressive_mode && info_.comps_in_scan == info_.num_components) return true;
  if (info_.progressive_mode) {
    // The precision each coefficient has been read to (-1 none yet, 0 full); the library keeps it
    // until the decompression finishes.
    if (!info_.coef_bits) return false;
    for (int c = 0; c < info_.num_components; ++c)
      for (int k = 0; k < DCTSIZE2; ++k)
        if (info_.coef_bits[c][k] != 0) return false;
    return true;
  }
  // A sequential scan reads its components' blocks whole.
  for (int c = 0; c < info_.num_components; ++c)
    if (c >= 32 || !(scannedComponents_ & uint32_t{1} << c)) return false;
  return true;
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
  // A file of several scans is read whole here; one that ends before its last scan shows as an
  // image all the same, from the scans it has.
  jpeg_start_decompress(&info_);
  if (dataEnded_ && !EveryCoefficientRead()) damaged_ = true;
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
