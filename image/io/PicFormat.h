#pragma once
// The layout of Softimage PIC files, shared by the loader and the saver: a 104-byte picture header
// (big-endian numbers, IEEE single-precision floats), a chain of 4-byte channel packets, then the rows
// from the top, one section per packet in packet order.
#include <cstddef>
#include <cstdint>

namespace picformat {

inline constexpr unsigned char kMagic[4] = {0x53, 0x80, 0xF6, 0x34};
inline constexpr size_t kHeaderBytes = 104;
inline constexpr size_t kPacketBytes = 4;

// Offsets of the header fields.
inline constexpr size_t kVersionOffset = 4;
inline constexpr size_t kCommentOffset = 8;
inline constexpr size_t kCommentBytes = 80;
inline constexpr size_t kIdOffset = 88;
inline constexpr size_t kWidthOffset = 92;
inline constexpr size_t kHeightOffset = 94;
inline constexpr size_t kRatioOffset = 96;
inline constexpr size_t kFieldsOffset = 100;
inline constexpr size_t kPaddingOffset = 102;

// Fields: 0 (none given) or 3 (both fields, a full frame) hold a whole picture; 1 and 2 hold one field.
inline constexpr uint16_t kFieldsNone = 0;
inline constexpr uint16_t kFieldsFullFrame = 3;

// Channel flags of a packet; a packet's section holds its channels in this order, red first.
inline constexpr uint8_t kRed = 0x80;
inline constexpr uint8_t kGreen = 0x40;
inline constexpr uint8_t kBlue = 0x20;
inline constexpr uint8_t kAlpha = 0x10;
inline constexpr uint8_t kRGB = kRed | kGreen | kBlue;
inline constexpr uint8_t kAllChannels = kRGB | kAlpha;

// Packet encodings.
inline constexpr uint8_t kUncompressed = 0;
inline constexpr uint8_t kPureRunLength = 1;
inline constexpr uint8_t kMixedRunLength = 2;

struct ChannelPacket {
  uint8_t chained = 0;   // non-zero when another packet follows
  uint8_t bits = 0;      // bits per channel
  uint8_t type = 0;      // encoding
  uint8_t channels = 0;  // channel flags
};

}  // namespace picformat
