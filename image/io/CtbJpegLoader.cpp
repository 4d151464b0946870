#include "image/io/CtbJpegLoader.h"

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include <jerror.h>

#include "image/io/CtbImageFileSupport.h"
#include "platform/PlatJpegDecoder.h"

namespace {

// The file's bytes handed to the library as its own stdio source hands them (a made-up end marker,
// with its warning, once they run out), watched for a copy whose end was never written: a space
// reserved for the file and never filled reads as zeros, and zeros decode as valid Huffman codes
// (the all-zero code is always assigned), so the library completes the image from them without a
// word and skips the zeros it did not need as extraneous bytes before the next marker.
//
// A real encoder ends each scan's data with its last code, padded with 1-bits to the byte: nothing
// is left between the data and the next marker. Bytes left there may still follow a whole image (a
// copy that lost its end marker and goes on with zeros or junk), but then the decoder finished the
// scan before them. So the data ran into a fill when, once a scan is complete, the bytes the
// library skips up to the next marker (or the end of the file) are zeros and the decoder itself had
// read more than its bit buffer's reach (which it may fetch ahead without needing it) into the same
// run of zeros: the scan's last blocks were decoded from the fill. A run of zeros that a real scan
// ends with (flat blocks whose codes happen to be all zero bits) reaches the marker exactly and
// leaves nothing to skip. The few blocks of a fill decoded from less than the bit buffer's reach go
// unseen as such; but where the fill follows a scan that was not the last (a progressive or
// one-scan-per-component file cut near the end of a scan, or between two) and an end marker was put
// after the fill, the scans that never came are missing all the same: a file that ends in zeros
// after a scan misses pixels when its scans did not bring every coefficient.
class FillWatchingSource : public jpeg_source_mgr {
 public:
  explicit FillWatchingSource(FILE* file) : file_(file), buffer_(kBufferBytes) {
    init_source = [](j_decompress_ptr) {};
    fill_input_buffer = Fill;
    skip_input_data = Skip;
    resync_to_restart = jpeg_resync_to_restart;
    term_source = [](j_decompress_ptr) {};
    next_input_byte = nullptr;
    bytes_in_buffer = 0;
  }

  // Becomes the decompressor's source, and hears its warnings after the handler it has.
  void Attach(jpeg_decompress_struct& info) {
    info.src = this;
    libraryWarning_ = info.err->emit_message;
    info.err->emit_message = OnWarning;
  }

  // Once every scan was read (after jpeg_start_decompress, before jpeg_finish_decompress, which
  // frees what a progressive file's scans brought): whether a fill of zeros came after some scan's
  // data and the scans left coefficients unread.
  void NoteScansRead(const plat::JpegDecoder& decoder) {
    if (zerosAfterAScan_ && !decoder.EveryCoefficientRead()) ranIntoFill_ = true;
  }

  // Whether pixels were made up from a fill of zeros: some scan's last blocks were decoded from it,
  // or scans are missing before it.
  bool RanIntoFill() const { return ranIntoFill_; }

 private:
  static constexpr size_t kBufferBytes = 65536;
  // The most bytes the Huffman decoders fetch ahead of the bits they need: a 64-bit bit buffer.
  static constexpr int64_t kBitBufferBytes = 8;

  // Where a marker's first 0xFF byte is in the stream (or the end of the file, where the made-up
  // end marker goes), and where the run of zero bytes just before it begins (`at` when none).
  struct MarkerStart {
    int64_t at;
    int64_t zerosFrom;
  };

  static FillWatchingSource& Of(j_decompress_ptr info) { return *static_cast<FillWatchingSource*>(info->src); }

  static boolean Fill(j_decompress_ptr info) {
    FillWatchingSource& self = Of(info);
    // The markers libjpeg has read past can no longer be the one it reads next, but for the last.
    while (self.markers_.size() > 1 && self.markers_[1].at < self.handed_) self.markers_.pop_front();
    size_t size = fread(self.buffer_.data(), 1, kBufferBytes, self.file_);
    if (size == 0) {
      if (self.handed_ == 0) ERREXIT(info, JERR_INPUT_EMPTY);
      WARNMS(info, JWRN_JPEG_EOF);
      if (!self.endMarked_) {
        if (self.ffPending_)
          self.markers_.push_back({self.ffAt_, self.ffZerosFrom_});
        else
          self.markers_.push_back({self.handed_, self.zerosFrom_});
        self.endMarked_ = true;
      }
      self.buffer_[0] = 0xFF;
      self.buffer_[1] = JPEG_EOI;
      size = 2;
    } else {
      self.Watch(self.buffer_.data(), size);
    }
    self.next_input_byte = self.buffer_.data();
    self.bytes_in_buffer = size;
    self.handed_ += int64_t(size);
    return TRUE;
  }

  static void Skip(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    FillWatchingSource& self = Of(info);
    while (size_t(count) > self.bytes_in_buffer) {
      count -= long(self.bytes_in_buffer);
      Fill(info);
    }
    self.next_input_byte += count;
    self.bytes_in_buffer -= size_t(count);
  }

  // Notes where each marker starts and the run of zeros before it, as the bytes go to the library.
  void Watch(const JOCTET* data, size_t size) {
    size_t i = 0;
    if (ffPending_) {
      while (i < size && data[i] == 0xFF) ++i;
      if (i < size) {
        if (data[i] != 0) markers_.push_back({ffAt_, ffZerosFrom_});
        ffPending_ = false;
      }
    }
    while (i < size) {
      const void* found = std::memchr(data + i, 0xFF, size - i);
      if (!found) break;
      const size_t ff = size_t(static_cast<const JOCTET*>(found) - data);
      size_t k = ff;
      while (k > i && data[k - 1] == 0) --k;
      const int64_t zerosFrom = k == 0 ? zerosFrom_ : handed_ + int64_t(k);
      size_t next = ff + 1;
      while (next < size && data[next] == 0xFF) ++next;
      if (next == size) {
        ffPending_ = true;
        ffAt_ = handed_ + int64_t(ff);
        ffZerosFrom_ = zerosFrom;
      } else if (data[next] != 0) {
        markers_.push_back({handed_ + int64_t(ff), zerosFrom});
      }
      i = next;
    }
    size_t k = size;
    while (k > 0 && data[k - 1] == 0) --k;
    if (k > 0) zerosFrom_ = handed_ + int64_t(k);
  }

  static void OnWarning(j_common_ptr common, int level) {
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    FillWatchingSource& self = Of(info);
    self.libraryWarning_(common, level);
    // Only bytes skipped after a complete scan's data tell: between header segments they are
    // padding of no pixel.
    if (level != -1 || common->err->msg_code != JWRN_EXTRANEOUS_DATA || info->input_scan_number < 1 ||
        info->input_iMCU_row < info->total_iMCU_rows)
      return;
    // The library has read the marker, but its position was last brought up to date after the last
    // byte it skipped (or at the start of a piece handed since, within the marker's 0xFF bytes): the
    // marker is the last one that starts there or before.
    const int64_t read = self.handed_ - int64_t(self.bytes_in_buffer);
    const MarkerStart* marker = nullptr;
    for (const MarkerStart& m : self.markers_)
      if (m.at <= read) marker = &m;
    if (!marker) return;
    const int64_t skippedFrom = marker->at - int64_t(static_cast<unsigned int>(common->err->msg_parm.i[0]));
    if (skippedFrom < marker->zerosFrom) return;
    self.zerosAfterAScan_ = true;
    if (skippedFrom - marker->zerosFrom > kBitBufferBytes) self.ranIntoFill_ = true;
  }

  FILE* file_;
  std::vector<JOCTET> buffer_;
  void (*libraryWarning_)(j_common_ptr, int) = nullptr;
  // Zero bytes were skipped after a complete scan's data.
  bool zerosAfterAScan_ = false;
  // Bytes handed to the library so far, the made-up end marker included.
  int64_t handed_ = 0;
  // Where the run of zeros at the end of what was handed begins.
  int64_t zerosFrom_ = 0;
  // The last piece handed ended in 0xFF bytes: whether they start a marker is known from the next.
  bool ffPending_ = false;
  int64_t ffAt_ = 0;
  int64_t ffZerosFrom_ = 0;
  bool endMarked_ = false;
  std::deque<MarkerStart> markers_;
  bool ranIntoFill_ = false;
};

// Reads the header and chooses the output: grey stays grey, the colour spaces the library can turn
// into colour are decoded straight into blue-green-red. Null type for anything else, and for a size
// the file cannot hold or the loaders' pixel budget does not allow.
// The file is read through `source` when given, else through the library's own stdio source.
PixelTypeId ReadHeader(plat::JpegDecoder& decoder, FILE* file, FillWatchingSource* source = nullptr) {
  if (source)
    source->Attach(decoder.Info());
  else
    decoder.ReadFile(file);
  decoder.ReadHeader();
  jpeg_decompress_struct& info = decoder.Info();
  if (!decoder.SizeIsPlausible(imageio::FileSize(file)) ||
      !imageio::WithinPixelBudget(info.image_width, info.image_height))
    return PixelTypeId(0);
  switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
      info.out_color_space = JCS_GRAYSCALE;
      return kPixelGray8;
    case JCS_RGB:
    case JCS_YCbCr:
    case JCS_CMYK:
    case JCS_YCCK:
      // CMYK and YCCK then fail in jpeg_start_decompress: there is no conversion to colour.
      info.out_color_space = JCS_EXT_BGR;
      return kPixelColor;
    default:
      return PixelTypeId(0);
  }
}

}  // namespace

bool JPGLoader::Probe(FILE*, const unsigned char* header, const char*) {
  return header[0] == 0xFF && header[1] == 0xD8;
}

CtbImage* JPGLoader::Load(FILE* file) { return ReadImage(file).image; }

CtbLoadedImage JPGLoader::ReadImage(FILE* file) { return ReadReduced(file, nullptr); }

CtbLoadedImage JPGLoader::ReadReduced(FILE* file, const CtbLeastSize& least) {
  if (fseeko(file, 0, SEEK_SET) != 0) return {};
  std::unique_ptr<CtbImage> image;
  bool pixelsMissing = false;
  int fileWidth = 0, fileHeight = 0;
  // Declared before the decoder, which reads from it until it is destroyed.
  FillWatchingSource source(file);
  try {
    plat::JpegDecoder decoder;
    PixelTypeId type = ReadHeader(decoder, file, &source);
    if (!type) return {};
    jpeg_decompress_struct& info = decoder.Info();
    fileWidth = int(info.image_width);
    fileHeight = int(info.image_height);
    int leastWidth = 0, leastHeight = 0;
    if (least) least(fileWidth, fileHeight, leastWidth, leastHeight);
    // The library's scaled decode spends a fraction of the whole decode's memory and, with the
    // caller's shrink, of its time; every coefficient is still read, so the checks of the data hold.
    // But it low-passes only block by block: the caller's shrink must do the real filtering, so the
    // decode is kept at least twice the size asked for. At 3/8, 5/8 and 6/8 each 8 x 8 block
    // goes through a smaller inverse transform of its lowest coefficients alone; at 1/8 it is the
    // block's mean, and the library's 1/4 and 1/2 transforms take its finest coefficients in too,
    // so detail near the pixel's own size comes out of those as coarse patterns no later shrink
    // stops (a zone plate of 0.35 to 0.5 cycles a pixel kept 12.5 levels of rings at 1/4, 3.5 at
    // 3/8, 0.5 decoded whole). 7/8 costs more than the whole decode.
    // A scale is taken only where the image's sides come out whole: a side rounded up to a whole
    // pixel is no longer the image's own side to scale, and the shrink that follows would place its
    // pixels up to half a decoded pixel off (16 levels on a textured view 1500 pixels wide at 3/8).
    info.scale_num = 1;
    info.scale_denom = 1;
    if (leastWidth > 0 && leastHeight > 0) {
      constexpr int64_t kShrinkLeft = 2;
      for (unsigned int eighths : {3u, 5u, 6u}) {
        if ((int64_t(fileWidth) * eighths) % 8 != 0 || (int64_t(fileHeight) * eighths) % 8 != 0) continue;
        info.scale_num = eighths;
        info.scale_denom = 8;
        jpeg_calc_output_dimensions(&info);
        if (int64_t(info.output_width) >= kShrinkLeft * leastWidth &&
            int64_t(info.output_height) >= kShrinkLeft * leastHeight)
          break;
        info.scale_num = 1;
        info.scale_denom = 1;
      }
    }
    jpeg_calc_output_dimensions(&info);
    const JDIMENSION width = info.output_width, height = info.output_height;
    image.reset(imageio::MakeImage(type, width, height));
    if (!image) return {};
    decoder.Start();
    if (info.output_width != width || info.output_height != height) return {};
    // Rows are decoded straight into the image: the output order is already the image's.
    unsigned char** rows = image->GetRows();
    while (decoder.RowsDelivered() < info.output_height) decoder.NextRow(rows[decoder.RowsDelivered()]);
    source.NoteScansRead(decoder);
    // The end of the image is read as well: data that stops in the last bytes of the scan misses
    // pixels too.
    decoder.Finish();
    pixelsMissing = decoder.DataDamaged() || source.RanIntoFill();
  } catch (const jpg_exception&) {
    return {};
  }
  return {image.release(), pixelsMissing, fileWidth, fileHeight};
}

bool JPGLoader::ReadSize(FILE* file, int& width, int& height) {
  if (fseeko(file, 0, SEEK_SET) != 0) return false;
  try {
    plat::JpegDecoder decoder;
    if (!ReadHeader(decoder, file)) return false;
    width = int(decoder.Info().image_width);
    height = int(decoder.Info().image_height);
  } catch (const jpg_exception&) {
    return false;
  }
  return true;
}

CtbImage* JPGLoader::LoadRegion(FILE* file, int x, int y, int w, int h) {
  if (fseeko(file, 0, SEEK_SET) != 0) return nullptr;
  std::unique_ptr<CtbImage> region;
  try {
    plat::JpegDecoder decoder;
    PixelTypeId type = ReadHeader(decoder, file);
    if (!type) return nullptr;
    jpeg_decompress_struct& info = decoder.Info();
    decoder.Start();
    const int64_t width = info.output_width, height = info.output_height;
    if (x < 0 || y < 0 || w < 0 || h < 0 || int64_t(x) + w > width || int64_t(y) + h > height)
      return nullptr;
    region.reset(imageio::MakeImage(type, w, h));
    if (!region || region->IsEmpty()) return region.release();
    const size_t pixelBytes = static_cast<size_t>(info.output_components);
    std::vector<unsigned char> line(static_cast<size_t>(width) * pixelBytes);
    unsigned char** rows = region->GetRows();
    while (decoder.RowsDelivered() < static_cast<JDIMENSION>(y + h)) {
      decoder.NextRow(line.data());
      int64_t r = int64_t(decoder.RowsDelivered()) - y - 1;
      if (r >= 0)
        std::memcpy(rows[r], line.data() + static_cast<size_t>(x) * pixelBytes,
                    static_cast<size_t>(w) * pixelBytes);
    }
    // The rows below the rectangle are never decoded: the decoder is destroyed without finishing.
  } catch (const jpg_exception&) {
    return nullptr;
  }
  return region.release();
}
