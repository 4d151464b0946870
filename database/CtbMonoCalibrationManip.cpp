#include "database/CtbMonoCalibrationManip.h"

#include "database/CtbBinaryRecord.h"

void CtbMonoCalibrationManip::SetData(const CtbElementId ids[kLocatorCount]) {
  for (int i = 0; i < kLocatorCount; ++i) ids_[i] = ids[i];
}

void CtbMonoCalibrationManip::GetData(CtbElementId ids[kLocatorCount]) const {
  for (int i = 0; i < kLocatorCount; ++i) ids[i] = ids_[i];
}

bool CtbMonoCalibrationManip::WriteBinary(FILE* file) const {
  if (!WriteRecordInt32(file, kBinaryVersion)) return false;
  for (CtbElementId id : ids_)
    if (!WriteRecordInt32(file, id)) return false;
  return true;
}

bool CtbMonoCalibrationManip::ReadBinary(FILE* file) {
  int32_t version = 0;
  if (!ReadRecordInt32(file, version) || version != kBinaryVersion) return false;
  LocatorIds read{};
  for (CtbElementId& id : read)
    if (!ReadRecordInt32(file, id)) return false;
  ids_ = read;
  return true;
}
