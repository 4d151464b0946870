#pragma once
// A libjpeg decompressor as the image loaders and the film reader use it: every library error
// becomes a jpg_exception (caught by the caller within the same call), warnings are silent, and
// two guards keep a small damaged file from costing gigabytes or minutes.
//
// - A claimed size is weighed against the compressed bytes. Huffman coding spends at least one bit
//   on every 8 x 8 block, so a byte decodes into at most 512 pixels (a flat grey picture at quality
//   100 needs about 250); files claiming more than kMaxJpegPixelsPerByte, far above that, are not
//   decoded. Arithmetic coding has no such floor and is left to the callers' size limits.
// - Once the data has ended, a single-scan file without restart markers decodes every later block
//   as an empty one, and every row below as one and the same row. After a few block rows past the
//   end, that row is repeated instead of being decoded: the image is the library's, made quickly.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

// Thrown by the libjpeg error handler we install.
class jpg_exception {};

namespace plat {

inline constexpr int64_t kMaxJpegPixelsPerByte = 8192;

class JpegDecoder {
 public:
  JpegDecoder();
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // The data source: an open file read from its current position, or bytes in memory.
  void ReadFile(FILE* file);
  void ReadMemory(const unsigned char* data, size_t size);
  // jpeg_read_header with an image required.
  void ReadHeader();
  jpeg_decompress_struct& Info() { return info_; }

  // Whether `dataBytes` bytes of compressed data can hold the image the header claims.
  bool SizeIsPlausible(int64_t dataBytes) const;

  // jpeg_start_decompress; the output size and components are then known.
  void Start();
  // The next output row (output_width x output_components bytes) into `row`.
  void NextRow(unsigned char* row);
  // Output rows delivered so far.
  JDIMENSION RowsDelivered() const { return delivered_; }
  // Whether some of the image's pixels are not in the data, so far: the data ends before the last
  // scan is complete, or its entropy-coded data is corrupt (the library fills in what it could not
  // decode). A whole image whose ending is damaged (its end marker cut) or whose header is unusual
  // (a sequential scan naming a spectral range) decodes as its file holds it and does not count,
  // nor do extraneous bytes between segments. Known for the whole file once Start and Finish ran.
  bool DataDamaged() const { return damaged_; }
  // Whether every coefficient of every component has arrived so far: the scans read cover them all
  // (a progressive file's to their full precision). Known until Finish, which lets the progressive
  // precisions go.
  bool EveryCoefficientRead() const;
  // jpeg_finish_decompress once every row was delivered; nothing when the rows below the end of the
  // data were repeated (there is nothing left to read).
  void Finish();

 private:
  static void OnWarning(j_common_ptr common, int level);
  static void OnProgress(j_common_ptr common);
  jpeg_decompress_struct info_;
  jpeg_error_mgr errors_;
  // Called by the library as it reads the scans; it notes the components each scan holds.
  jpeg_progress_mgr progress_;
  bool created_ = false;
  // Set by the warning handler when the source found no more bytes.
  bool dataEnded_ = false;
  bool damaged_ = false;
  // One bit per component index: the components some scan read so far held.
  uint32_t scannedComponents_ = 0;
  // Output rows delivered, and from which row on the last decoded row is repeated (0: not yet
  // decided).
  JDIMENSION delivered_ = 0;
  JDIMENSION repeatFrom_ = 0;
  bool repeating_ = false;
  std::vector<unsigned char> lastRow_;
};

}  // namespace plat
