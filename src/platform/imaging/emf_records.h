// Record types and fixed sizes of the enhanced metafiles we write and read
// (a picture held as bitmaps), shared by the writer and the reader.
#pragma once

#include <cstdint>

namespace mrv::platform::emf {

constexpr uint32_t kRecordHeader = 1;
constexpr uint32_t kRecordEof = 14;
constexpr uint32_t kRecordBitBlt = 76;
constexpr uint32_t kRecordStretchBlt = 77;
constexpr uint32_t kRecordSetDibitsToDevice = 80;
constexpr uint32_t kRecordStretchDibits = 81;

constexpr uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr uint32_t kVersion = 0x10000;
constexpr uint32_t kHeaderSize = 88;
constexpr uint32_t kStretchDibitsFixedSize = 80;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kEofSize = 20;
constexpr uint32_t kDibRgbColours = 0;
constexpr uint32_t kRopSourceCopy = 0x00CC0020;

// The reference device our files describe: a 96 dots-per-inch screen.
constexpr int64_t kReferenceDpi = 96;
constexpr int64_t kHundredthsMmPerInch = 2540;
constexpr uint32_t kReferenceDeviceWidth = 1920;
constexpr uint32_t kReferenceDeviceHeight = 1080;

constexpr int32_t kMaxSide = 30000;

}  // namespace mrv::platform::emf
