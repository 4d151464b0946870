#pragma once
// The records of a Truevision TGA file, shared by the TGA loader and saver. Every multi-byte field is
// little-endian in the file; the records are read and written field by field, never as structs.
//
// A file is the 18-byte header, the image ID, the colour map and the pixel data. TGA 2.0 files end
// with a 26-byte footer whose signature marks them, and which may point at a 495-byte extension area.
#include <cstdint>

namespace tga {

constexpr int64_t kHeaderBytes = 18;
constexpr int64_t kFooterBytes = 26;
constexpr int64_t kExtensionBytes = 495;
constexpr int64_t kSignatureBytes = 18;
// The footer's signature: these 17 characters and a zero byte. Recognition tests the first 16.
constexpr char kSignature[] = "TRUEVISION-XFILE.";
constexpr int kSignatureTestBytes = 16;

// Image types.
constexpr int kTypeColorMapped = 1;
constexpr int kTypeTrueColor = 2;
constexpr int kTypeGrey = 3;
constexpr int kTypeRunLengthOffset = 8;  // 9, 10 and 11 are the run-length forms of 1, 2 and 3

// Image descriptor bits.
constexpr int kDescriptorAlphaBits = 0x0F;
constexpr int kDescriptorRightToLeft = 0x10;
constexpr int kDescriptorTopFirst = 0x20;

// A run-length packet covers 1 to 128 pixels; bit 7 of its header byte marks a run of one value.
constexpr int kMaxPacketPixels = 128;
constexpr int kRunPacketBit = 0x80;

struct Header {
  uint8_t idLength = 0;
  uint8_t colorMapType = 0;
  uint8_t imageType = 0;
  uint16_t colorMapFirstEntry = 0;
  uint16_t colorMapLength = 0;
  uint8_t colorMapEntryBits = 0;
  uint16_t xOrigin = 0;
  uint16_t yOrigin = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t pixelDepth = 0;
  uint8_t descriptor = 0;
};

struct Footer {
  uint32_t extensionOffset = 0;
  uint32_t developerOffset = 0;
  char signature[kSignatureBytes] = {};
};

struct ExtensionArea {
  uint16_t size = 0;
  char authorName[41] = {};
  char authorComments[324] = {};
  uint16_t dateTime[6] = {};  // month, day, year, hour, minute, second
  char jobName[41] = {};
  uint16_t jobTime[3] = {};  // hours, minutes, seconds
  char softwareId[41] = {};
  uint16_t softwareVersion = 0;
  char softwareLetter = 0;
  uint8_t keyColor[4] = {};
  uint16_t aspectNumerator = 0;
  uint16_t aspectDenominator = 0;
  uint16_t gammaNumerator = 0;
  uint16_t gammaDenominator = 0;
  uint32_t colorCorrectionOffset = 0;
  uint32_t postageStampOffset = 0;
  uint32_t scanLineOffset = 0;
  uint8_t attributesType = 0;
};

}  // namespace tga
