#include "database/CtbCameraDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "database/CtbMonoCalibrationManip.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::RunCommand;
using testsupport::TempFolder;

bool WriteDevice(const CtbCameraDevice& device, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = device.WriteBinary(file);
  return std::fclose(file) == 0 && written;
}

TEST(CameraDevice, NewDeviceHasTheDefaults) {
  CtbCameraDevice device;
  EXPECT_EQ(device.GetFovState(), CtbCameraDevice::kStatusC);
  EXPECT_EQ(device.GetFov(), 50.0);
  EXPECT_EQ(device.GetFilmbackState(), CtbCameraDevice::kStatusK);
  EXPECT_EQ(device.GetFilmbackWidth(), 36.0);
  EXPECT_EQ(device.GetFilmbackHeight(), 24.0);
  EXPECT_EQ(device.GetFilmbackAspect(), 1.5);
  double x = 0, y = 0;
  device.GetPrincipalPoint(x, y);
  EXPECT_EQ(x, 0.5);
  EXPECT_EQ(y, 0.5);
  EXPECT_EQ(device.GetImageWidth(), 0);
  EXPECT_EQ(device.GetImageHeight(), 0);
  EXPECT_NEAR(device.GetFocalLength(), 18.0 / std::tan(25.0 * M_PI / 180.0), 1e-12);
  EXPECT_NEAR(device.GetFocalLength(), 38.6, 0.05);
  EXPECT_EQ(device.GetFocalPixels(), 0.0) << "no image width, no focal in pixels";
}

TEST(CameraDevice, FieldOfViewAndFocalAreTwoViewsOfOneValue) {
  CtbCameraDevice device;
  device.SetFovFromFocal(CtbCameraDevice::kStatusV, 18.0);
  EXPECT_NEAR(device.GetFov(), 90.0, 1e-12);
  EXPECT_EQ(device.GetFovState(), CtbCameraDevice::kStatusV);
  EXPECT_NEAR(device.GetFocalLength(), 18.0, 1e-12);

  device.SetImageSize(3000, 2000);
  EXPECT_NEAR(device.GetFocalPixels(), 1500.0, 1e-9);
  device.SetFilmback(CtbCameraDevice::kStatusI, 24.0, 36.0);
  device.SetFovFromFocal(0, 50.0);
  EXPECT_NEAR(device.GetFocalLength(), 50.0, 1e-12);
}

TEST(CameraDevice, BinaryRecordIsReadByAnIndependentReader) {
  if (!testsupport::HaveProgram("python3")) GTEST_SKIP() << "python3 missing";
  TempFolder folder;
  CtbCameraDevice device;
  device.SetFilmback(CtbCameraDevice::kStatusV, 35.9, 23.95);
  device.SetFov(CtbCameraDevice::kStatusI, 73.25);
  device.SetDistortion(CtbCameraDevice::kStatusC, -0.0625);
  device.SetPrincipalPoint(CtbCameraDevice::kStatusV, 0.25, 0.75);  // not part of the record
  device.SetImageSize(4000, 3000);                                   // neither
  const std::string path = folder.File("device.bin");
  ASSERT_TRUE(WriteDevice(device, path));

  const std::string script = folder.Write("read.py",
                                          "import struct, sys\n"
                                          "data = open(sys.argv[1], 'rb').read()\n"
                                          "print(len(data))\n"
                                          "print(' '.join(repr(v) for v in struct.unpack('<iiddidid', data)))\n");
  int status = -1;
  const std::string out = RunCommand("python3 '" + script + "' '" + path + "'", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "48\n1 1 35.9 23.95 3 73.25 2 -0.0625\n");
}

TEST(CameraDevice, BinaryRecordRoundTripsAndRefusesShortOrForeignRecords) {
  TempFolder folder;
  CtbCameraDevice device;
  device.SetFilmback(1, 30.0, 20.0);
  device.SetFov(3, 61.5);
  device.SetDistortion(2, 0.125);
  const std::string path = folder.File("device.bin");
  ASSERT_TRUE(WriteDevice(device, path));
  const std::string bytes = testsupport::ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), static_cast<size_t>(CtbCameraDevice::kBinarySize));

  struct Case {
    std::string name;
    std::string bytes;
    bool readable;
  };
  std::string otherVersion = bytes;
  otherVersion[0] = 2;
  const Case cases[] = {
      {"Whole", bytes, true},
      {"OneByteShort", bytes.substr(0, bytes.size() - 1), false},
      {"VersionOnly", bytes.substr(0, 4), false},
      {"Empty", "", false},
      {"OtherVersion", otherVersion, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FILE* file = std::fopen(folder.Write("in.bin", c.bytes).c_str(), "rb");
    ASSERT_NE(file, nullptr);
    CtbCameraDevice read;
    EXPECT_EQ(read.ReadBinary(file), c.readable);
    std::fclose(file);
    if (c.readable) {
      EXPECT_EQ(read.GetFilmbackState(), 1);
      EXPECT_EQ(read.GetFilmbackWidth(), 30.0);
      EXPECT_EQ(read.GetFilmbackHeight(), 20.0);
      EXPECT_EQ(read.GetFovState(), 3);
      EXPECT_EQ(read.GetFov(), 61.5);
      EXPECT_EQ(read.GetDistortionState(), 2);
      EXPECT_EQ(read.GetDistortion(), 0.125);
    } else {
      EXPECT_EQ(read.GetFov(), 50.0) << "a failed read leaves the device as it was";
      EXPECT_EQ(read.GetFilmbackWidth(), 36.0);
    }
  }
}

TEST(CameraDevice, WritingToAStreamThatRefusesFails) {
  TempFolder folder;
  FILE* readOnly = std::fopen(folder.Write("ro.bin", "").c_str(), "rb");
  ASSERT_NE(readOnly, nullptr);
  EXPECT_FALSE(CtbCameraDevice().WriteBinary(readOnly));
  EXPECT_FALSE(CtbMonoCalibrationManip().WriteBinary(readOnly));
  std::fclose(readOnly);
}

TEST(MonoCalibrationManip, KeepsSixLocatorIdsAndTheirRecord) {
  const CtbElementId ids[6] = {0x05000001, 0x05000002, 0x05000003, 0x05000004, 0x05000005, 0x05000006};
  CtbMonoCalibrationManip manip(ids);
  CtbElementId out[6] = {};
  manip.GetData(out);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], ids[i]);
  const CtbMonoCalibrationManip empty;
  for (CtbElementId id : empty.GetLocatorIds()) EXPECT_EQ(id, 0);

  TempFolder folder;
  const std::string path = folder.File("rsys.bin");
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(manip.WriteBinary(file));
  std::fclose(file);
  const std::string bytes = testsupport::ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), 28u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x01\x00\x00\x00\x01\x00\x00\x05", 8));

  file = std::fopen(path.c_str(), "rb");
  CtbMonoCalibrationManip read;
  EXPECT_TRUE(read.ReadBinary(file));
  std::fclose(file);
  EXPECT_EQ(read.GetLocatorIds(), manip.GetLocatorIds());

  file = std::fopen(folder.Write("short.bin", bytes.substr(0, 27)).c_str(), "rb");
  CtbMonoCalibrationManip partial;
  EXPECT_FALSE(partial.ReadBinary(file));
  std::fclose(file);
  for (CtbElementId id : partial.GetLocatorIds()) EXPECT_EQ(id, 0);
}

}  // namespace
