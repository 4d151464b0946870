#include "publish/CqtPrefsKernel.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "core/CtbMessageFormat.h"
#include "kernel/CtbDataRejectedNotifier.h"
#include "kernel/CtbPreferences.h"
#include "publish/QtvrExporter.h"

using namespace plat;

namespace {

constexpr int32_t kJpegType = int32_t(QtFourCC("jpeg"));
constexpr int32_t kGraphicsType = int32_t(QtFourCC("smc "));
constexpr size_t kListHeaderBytes = 2;
constexpr size_t kListEntryBytes = 44;
constexpr int32_t kMaxPreviewSize = 1000000;

// The message that labels a value in refusals.
CtbString LabelOf(CtbDataId id) {
  int32_t message = 0;
  if (id >= 9000013 && id <= 9000021)
    message = int32_t(id) + 3;  // the nine angles
  else if (id >= 9000024 && id <= 9000029)
    message = int32_t(id) + 1;  // pixel zooming, window and tile sizes
  else if (id == 9000031)
    message = 9000031;  // automatic tile size
  else if (id == 9000037)
    message = 9000032;  // preview size
  return message != 0 ? Message(message) : CtbString();
}

}  // namespace

int32_t CqtQualityFromIndex(int32_t index) {
  switch (index) {
    case 0: return 0;
    case 1: return 256;
    case 2: return 512;
    case 3: return 768;
    case 4: return 1023;
    case 5: return 1024;
    default: return 512;
  }
}

CqtPrefsKernel::CqtPrefsKernel() {
  m_quickTimeAvailable = QtEnterMovies() == kQtNoError;
  m_showAll = 1;
  // No 'smc ' compressor is installed here; hot-spot values keep exact when stored uncompressed.
  m_slots[kCqtHotSpotSlot].type = int32_t(kQtRawCodecType);
  LoadCodecList();
}

CqtPrefsKernel::~CqtPrefsKernel() {
  for (auto& slot : m_slots)
    if (slot.instance != 0) QtCloseComponent(slot.instance);
  if (m_quickTimeAvailable) QtExitMovies();
}

void CqtPrefsKernel::RegisterIds() { RegisterIdRanges(9000000, 9000003, 9000004, 9000046, 9000047, 9000048); }

// ---------------------------------------------------------------------------------------------
// Compressor list and slots

void CqtPrefsKernel::LoadCodecList() {
  m_codecList.clear();
  m_hasCodecList = false;
  if (!m_quickTimeAvailable) return;
  std::vector<uint8_t> list;
  if (QtGetCodecNameList(&list, m_showAll) != kQtNoError || list.size() < kListHeaderBytes) return;
  const size_t count = size_t(list[0]) << 8 | list[1];
  if (list.size() < kListHeaderBytes + count * kListEntryBytes) return;
  m_codecList = std::move(list);
  m_hasCodecList = true;
}

int32_t CqtPrefsKernel::GetCodecCount() const {
  if (!m_hasCodecList) return 0;
  return int32_t(m_codecList[0]) << 8 | m_codecList[1];
}

int32_t CqtPrefsKernel::GetCodecType(int32_t index) const {
  if (index < 1 || index > GetCodecCount()) return 0;
  const uint8_t* entry = &m_codecList[kListHeaderBytes + size_t(index - 1) * kListEntryBytes];
  return int32_t(uint32_t(entry[4]) << 24 | uint32_t(entry[5]) << 16 | uint32_t(entry[6]) << 8 | entry[7]);
}

CtbString CqtPrefsKernel::GetCodecName(int32_t index) const {
  if (index < 1 || index > GetCodecCount()) return CtbString();
  const uint8_t* entry = &m_codecList[kListHeaderBytes + size_t(index - 1) * kListEntryBytes];
  const uint8_t* name = entry + 8;
  // Exactly the length the length byte gives, within the 31 characters the field holds.
  const size_t length = std::min<size_t>(name[0], 31);
  return CtbString(std::string(reinterpret_cast<const char*>(name + 1), length));
}

void CqtPrefsKernel::OpenSlotComponent(CqtSlotKind kind, int32_t type) {
  CqtCodecSlot& slot = m_slots[kind];
  if (slot.instance != 0) QtCloseComponent(slot.instance);
  slot.component = QtFindNextComponent(0, kQtImageCompressorKind, QtOSType(type), 0);
  slot.instance = slot.component != 0 ? QtOpenComponent(slot.component) : 0;
}

bool CqtPrefsKernel::SetCodecByType(CqtSlotKind kind, int32_t type) {
  if (!m_quickTimeAvailable) return false;
  CqtCodecSlot& slot = m_slots[kind];
  if (type == 0) {
    if (slot.instance != 0) QtCloseComponent(slot.instance);
    slot.type = kJpegType;
    slot.component = 0;
    slot.instance = 0;
    slot.index = 0;
    return true;
  }
  for (int32_t i = 1; i <= GetCodecCount(); ++i) {
    if (GetCodecType(i) != type) continue;
    slot.type = type;
    slot.index = i;
    OpenSlotComponent(kind, type);
    return true;
  }
  return false;
}

bool CqtPrefsKernel::SetCodecByIndex(CqtSlotKind kind, int32_t index) {
  if (!m_quickTimeAvailable || index < 0 || index > GetCodecCount()) return false;
  CqtCodecSlot& slot = m_slots[kind];
  if (index == 0) {
    // The default component is the JPEG compressor, the one every build here has: a compressor
    // that is not installed would make every later export fail.
    slot.type = kJpegType;
    slot.index = 0;
    OpenSlotComponent(kind, kJpegType);
    return true;
  }
  slot.type = GetCodecType(index);
  slot.index = index;
  OpenSlotComponent(kind, slot.type);
  return true;
}

bool CqtPrefsKernel::SetCodecSettings(CqtSlotKind kind, int32_t size, const void* bytes) {
  const CqtCodecSlot& slot = m_slots[kind];
  if (!m_quickTimeAvailable || slot.instance == 0 || size <= 0 || bytes == nullptr) return false;
  const auto* p = static_cast<const uint8_t*>(bytes);
  return QtImageCodecSetSettings(slot.instance, std::vector<uint8_t>(p, p + size)) == kQtNoError;
}

void CqtPrefsKernel::GetCodecSettings(CqtSlotKind kind, std::vector<uint8_t>& bytes) {
  bytes.clear();
  const CqtCodecSlot& slot = m_slots[kind];
  if (!m_quickTimeAvailable || slot.instance == 0) return;
  if (QtImageCodecGetSettings(slot.instance, &bytes) != kQtNoError) bytes.clear();
}

bool CqtPrefsKernel::HasCodecOptions(CqtSlotKind kind) {
  const CqtCodecSlot& slot = m_slots[kind];
  if (!m_quickTimeAvailable || slot.instance == 0) return false;
  if (slot.type == int32_t(QtFourCC("WRLE")) || slot.type == int32_t(QtFourCC("SVQ3"))) return false;
  std::vector<uint8_t> bytes;
  return QtImageCodecGetSettings(slot.instance, &bytes) == kQtNoError && !bytes.empty();
}

void CqtPrefsKernel::ShowCodecOptions(CqtSlotKind kind) {
  const CqtCodecSlot& slot = m_slots[kind];
  if (!m_quickTimeAvailable || slot.instance == 0) return;
  std::vector<uint8_t> bytes;
  if (QtImageCodecGetSettings(slot.instance, &bytes) != kQtNoError) return;
  // The compressor's own dialog keeps what the user chose; it reaches the preferences when the
  // group is next applied.
  QtImageCodecRequestSettings(slot.instance);
}

void CqtPrefsKernel::LoadSlot(CqtSlotKind kind, int32_t type, int32_t quality, const unsigned char* settings,
                              int32_t size) {
  SetCodecByType(kind, type);
  m_slots[kind].quality = quality;
  SetCodecSettings(kind, size, settings);
}

void CqtPrefsKernel::ApplySlot(CqtSlotKind kind) {
  CtbPreferences* preferences = GetPreferences();
  if (!preferences) return;
  std::vector<uint8_t> bytes;
  GetCodecSettings(kind, bytes);
  const CqtCodecSlot& slot = m_slots[kind];
  if (kind == kCqtMovieSlot) {
    preferences->SetCodecType(slot.type);
    preferences->SetCodecQuality(slot.quality);
    preferences->SetCodecSettings(bytes.data(), int32_t(bytes.size()));
  } else {
    preferences->SetPreviewCodecType(slot.type);
    preferences->SetPreviewCodecQuality(slot.quality);
    preferences->SetPreviewCodecSettings(bytes.data(), int32_t(bytes.size()));
  }
}

// ---------------------------------------------------------------------------------------------
// Groups

void CqtPrefsKernel::LoadMovieGroup() {
  CtbPreferences* preferences = GetPreferences();
  if (!preferences) return;
  const unsigned char* settings = nullptr;
  int32_t size = 0;
  preferences->GetCodecSettings(settings, size);
  LoadSlot(kCqtMovieSlot, preferences->GetCodecType(), preferences->GetCodecQuality(), settings, size);
  m_qtvr.Load(*preferences);
}

void CqtPrefsKernel::LoadPreviewGroup() {
  CtbPreferences* preferences = GetPreferences();
  if (!preferences) return;
  const unsigned char* settings = nullptr;
  int32_t size = 0;
  preferences->GetPreviewCodecSettings(settings, size);
  LoadSlot(kCqtPreviewSlot, preferences->GetPreviewCodecType(), preferences->GetPreviewCodecQuality(), settings, size);
  m_preview.Load(*preferences);
}

void CqtPrefsKernel::LoadGroup(CtbDataId groupId) {
  if (groupId == kGroupMovie) LoadMovieGroup();
  if (groupId == kGroupPreview) LoadPreviewGroup();
}

void CqtPrefsKernel::ApplyGroup(CtbDataId groupId) {
  CtbPreferences* preferences = GetPreferences();
  if (!preferences) return;
  if (groupId == kGroupMovie) {
    ApplySlot(kCqtMovieSlot);
    m_qtvr.Store(*preferences);
  } else if (groupId == kGroupPreview) {
    ApplySlot(kCqtPreviewSlot);
    m_preview.Store(*preferences);
  }
}

void CqtPrefsKernel::FillExportParameters(QtvrExporter& exporter) {
  LoadGroup(kGroupMovie);
  LoadGroup(kGroupPreview);
  CtbPreferences* preferences = GetPreferences();
  if (!preferences) return;
  QtvrCodecRecord& tiles = exporter.GetCodecRecord(QtvrExporter::kTiles);
  tiles = QtvrCodecRecord{preferences->GetCodecType(), CqtQualityFromIndex(preferences->GetCodecQuality()),
                          m_slots[kCqtMovieSlot].component, m_slots[kCqtMovieSlot].instance};
  QtvrCodecRecord& preview = exporter.GetCodecRecord(QtvrExporter::kPreview);
  preview = QtvrCodecRecord{preferences->GetPreviewCodecType(),
                            CqtQualityFromIndex(preferences->GetPreviewCodecQuality()),
                            m_slots[kCqtPreviewSlot].component, m_slots[kCqtPreviewSlot].instance};
  SetCodecByType(kCqtHotSpotSlot, kGraphicsType);
  QtvrCodecRecord& hotSpots = exporter.GetCodecRecord(QtvrExporter::kHotSpots);
  hotSpots = QtvrCodecRecord{m_slots[kCqtHotSpotSlot].type, 1024, m_slots[kCqtHotSpotSlot].component,
                             m_slots[kCqtHotSpotSlot].instance};
  exporter.GetQtvrParameters().Load(*preferences);
  exporter.GetPreviewParameters().Load(*preferences);
  exporter.GetAnnotations().Load(*preferences);
}

void CqtPrefsKernel::SelectPreferredCodec() {
  LoadGroup(kGroupMovie);
  if (!m_hasCodecList) LoadCodecList();
  int32_t chosen = 0;
  auto find = [this](auto matches) {
    for (int32_t i = 1; i <= GetCodecCount(); ++i) {
      std::string name = GetCodecName(i).ToStdString();
      for (char& c : name) c = char(std::tolower(uint8_t(c)));
      if (matches(name)) return i;
    }
    return 0;
  };
  chosen = find([](const std::string& n) { return n.find("jpeg") != std::string::npos && n.find("photo") != std::string::npos; });
  if (chosen == 0) chosen = find([](const std::string& n) { return n.find("sorenson") != std::string::npos; });
  if (chosen == 0) chosen = find([](const std::string& n) { return n.find("cinepak") != std::string::npos; });
  SetCodecByIndex(kCqtMovieSlot, chosen);
  // Without movie services the slot stays as loaded; the stored choice is then the default
  // component's.
  if (!m_quickTimeAvailable) m_slots[kCqtMovieSlot].type = kJpegType;
  ApplyGroup(kGroupMovie);
}

void CqtPrefsKernel::GetCodecDescription(CtbString& text) {
  const CqtCodecSlot& slot = m_slots[kCqtMovieSlot];
  CtbString name = Message(9000001);
  for (int32_t i = 1; i <= GetCodecCount(); ++i) {
    if (slot.type == 0 || GetCodecType(i) == slot.type) {
      name = GetCodecName(i);
      break;
    }
  }
  text = name;
  text += CtbString(" - ");
  text += GetQualityName(slot.quality, true);
}

CtbString CqtPrefsKernel::GetQualityName(int32_t index, bool longForm) {
  index = std::clamp(index, 0, 5);
  return Message((longForm ? 9000008 : 9000002) + index);
}

// ---------------------------------------------------------------------------------------------
// Values

double* CqtPrefsKernel::AngleField(CtbDataId id) {
  switch (id) {
    case kIdPanMinimum: return &m_qtvr.panMinimum;
    case kIdPanMaximum: return &m_qtvr.panMaximum;
    case kIdPanDefault: return &m_qtvr.panDefault;
    case kIdTiltMinimum: return &m_qtvr.tiltMinimum;
    case kIdTiltMaximum: return &m_qtvr.tiltMaximum;
    case kIdTiltDefault: return &m_qtvr.tiltDefault;
    case kIdFovMinimum: return &m_qtvr.fovMinimum;
    case kIdFovMaximum: return &m_qtvr.fovMaximum;
    case kIdFovDefault: return &m_qtvr.fovDefault;
    default: return nullptr;
  }
}

void CqtPrefsKernel::Refuse(const CtbDataControl& control, const CtbString& message) {
  CtbDataRejectedNotifier refused(control);
  refused.SetMessage(message);
  Publish(&refused);
}

bool CqtPrefsKernel::ValidateAngle(const CtbDataControl& control, CtbDataId id, double value) {
  const int offset = int(id - kIdPanMinimum);
  const int triple = offset / 3;
  const int role = offset % 3;  // 0 minimum, 1 maximum, 2 default
  static constexpr double kLow[3] = {-180, -90, 5};
  static constexpr double kHigh[3] = {180, 90, 180};
  CtbDataRejectedNotifier refused(control);
  if (value < kLow[triple] || value > kHigh[triple]) {
    refused.SetRealRangeMessage(LabelOf(id), kLow[triple], kHigh[triple]);
    Publish(&refused);
    return false;
  }
  const CtbDataId minimumId = kIdPanMinimum + triple * 3;
  const CtbDataId maximumId = minimumId + 1;
  const CtbDataId defaultId = minimumId + 2;
  const double minimum = *AngleField(minimumId);
  const double maximum = *AngleField(maximumId);
  const double preset = *AngleField(defaultId);
  bool ok = true;
  if (role == 0) {
    if (value > preset) {
      refused.SetNotGreaterThanMessage(LabelOf(id), LabelOf(defaultId));
      ok = false;
    } else if (value > maximum) {
      refused.SetNotGreaterThanMessage(LabelOf(id), LabelOf(maximumId));
      ok = false;
    }
  } else if (role == 1) {
    if (value < minimum) {
      refused.SetNotLowerThanMessage(LabelOf(id), LabelOf(minimumId));
      ok = false;
    } else if (value < preset) {
      refused.SetNotLowerThanMessage(LabelOf(id), LabelOf(defaultId));
      ok = false;
    }
  } else {
    if (value < minimum) {
      refused.SetNotLowerThanMessage(LabelOf(id), LabelOf(minimumId));
      ok = false;
    } else if (value > maximum) {
      refused.SetNotGreaterThanMessage(LabelOf(id), LabelOf(maximumId));
      ok = false;
    }
  }
  if (!ok) Publish(&refused);
  return ok;
}

bool CqtPrefsKernel::SetPositiveInt(const CtbDataControl& control, int32_t& field, CtbDataId id) {
  const int32_t value = control.GetInt();
  if (value < 1) {
    CtbDataRejectedNotifier refused(control);
    refused.SetIntMinMessage(LabelOf(id), 1);
    Publish(&refused);
    return false;
  }
  field = value;
  return true;
}

void CqtPrefsKernel::SetValue(CtbDataControl& control) {
  const CtbDataId id = control.GetId();
  std::vector<CtbDataId> extra;
  bool accepted = true;
  switch (id) {
    case kIdCodec:
      accepted = SetCodecByIndex(kCqtMovieSlot, int32_t(control.GetUInt()));
      extra = {kIdCodecOptions};
      break;
    case kIdCodecQuality:
      m_slots[kCqtMovieSlot].quality = control.GetInt();
      extra = {kIdCodecQualityName};
      break;
    case kIdCodecOptions:
      ShowCodecOptions(kCqtMovieSlot);
      break;
    case kIdRenderQualityStatic:
      m_qtvr.renderQualityStatic = int32_t(control.GetUInt());
      break;
    case kIdRenderQualityMotion:
      m_qtvr.renderQualityMotion = int32_t(control.GetUInt());
      break;
    case kIdPanMinimum:
    case kIdPanMaximum:
    case kIdPanDefault:
    case kIdTiltMinimum:
    case kIdTiltMaximum:
    case kIdTiltDefault:
    case kIdFovMinimum:
    case kIdFovMaximum:
    case kIdFovDefault:
      accepted = ValidateAngle(control, id, control.GetDouble());
      if (accepted) *AngleField(id) = control.GetDouble();
      break;
    case kIdOptimalMinFov:
      m_qtvr.optimalMinFov = control.GetChar() != 0;
      extra = {kIdFovMinimum, kIdFovMinZoom};
      break;
    case kIdOptimalDefFov:
      m_qtvr.optimalDefFov = control.GetChar() != 0;
      extra = {kIdFovDefault, kIdFovDefZoom};
      break;
    case kIdFovMinZoom:
    case kIdFovDefZoom: {
      const double value = control.GetDouble();
      if (value <= 0) {
        CtbDataRejectedNotifier refused(control);
        refused.SetRealMinMessage(LabelOf(id), 0);
        Publish(&refused);
        accepted = false;
      } else {
        (id == kIdFovMinZoom ? m_qtvr.fovMinZoom : m_qtvr.fovDefZoom) = value;
      }
      break;
    }
    case kIdWindowWidth: accepted = SetPositiveInt(control, m_qtvr.windowWidth, id); break;
    case kIdWindowHeight: accepted = SetPositiveInt(control, m_qtvr.windowHeight, id); break;
    case kIdTileColumns: accepted = SetPositiveInt(control, m_qtvr.tileColumns, id); break;
    case kIdTileRows: accepted = SetPositiveInt(control, m_qtvr.tileRows, id); break;
    case kIdAutoTileSize: accepted = SetPositiveInt(control, m_qtvr.autoTileSize, id); break;
    case kIdAutoTiling:
      m_qtvr.autoTiling = control.GetChar() != 0;
      extra = {kIdTileColumns, kIdTileRows, kIdAutoTileSize};
      break;
    case kIdMakePreview:
    case kIdPreviewSource:
      if (id == kIdMakePreview)
        m_preview.makePreview = control.GetChar() != 0;
      else
        m_preview.source = int32_t(control.GetData());
      for (CtbDataId other = kIdMakePreview; other <= kIdPreviewCodecOptions; ++other)
        if (other != id) extra.push_back(other);
      break;
    case kIdPreviewFile:
      m_preview.file = control.GetString();
      break;
    case kIdPreviewSize: {
      const int32_t value = control.GetInt();
      if (value < 1 || value > kMaxPreviewSize) {
        CtbDataRejectedNotifier refused(control);
        refused.SetIntRangeMessage(LabelOf(id), 1, kMaxPreviewSize);
        Publish(&refused);
        accepted = false;
      } else {
        m_preview.size = value;
      }
      break;
    }
    case kIdBlurPreview:
      m_preview.blur = control.GetChar() != 0;
      break;
    case kIdGreyPreview:
      m_preview.grey = control.GetChar() != 0;
      break;
    case kIdPreviewCodec:
      accepted = SetCodecByIndex(kCqtPreviewSlot, int32_t(control.GetUInt()));
      extra = {kIdPreviewCodecOptions};
      break;
    case kIdPreviewQuality:
      m_slots[kCqtPreviewSlot].quality = control.GetInt();
      extra = {kIdPreviewQualityName};
      break;
    case kIdPreviewCodecOptions:
      ShowCodecOptions(kCqtPreviewSlot);
      break;
    case kIdNoValue32:
    case kIdNoValue36:
    case kIdNoValue40:
    case kIdNoValue45:
      break;
    default:
      return;
  }
  if (!accepted) return;
  Notify(id);
  for (CtbDataId other : extra) Notify(other);
}

void CqtPrefsKernel::GetValue(CtbDataControl& control) {
  const CtbDataId id = control.GetId();
  const bool preview = m_preview.makePreview;
  switch (id) {
    case kIdCodec:
      control.SetUInt(uint32_t(m_slots[kCqtMovieSlot].index));
      break;
    case kIdCodecChoices:
      if (!m_hasCodecList) LoadCodecList();
      control.AddTextItem(0, Message(9000000));
      for (int32_t i = 1; i <= GetCodecCount(); ++i) control.AddTextItem(i, GetCodecName(i));
      control.SetUnanswered(false);
      break;
    case kIdCodecQuality:
    case kIdPreviewQuality:
      control.SetInt(m_slots[id == kIdCodecQuality ? kCqtMovieSlot : kCqtPreviewSlot].quality);
      if (control.WantsLimits()) control.SetIntRange(0, 5);
      if (id == kIdPreviewQuality) control.SetEnabled(preview);
      break;
    case kIdCodecQualityName:
      control.SetString(GetQualityName(m_slots[kCqtMovieSlot].quality, false));
      break;
    case kIdCodecOptions:
      control.SetEnabled(HasCodecOptions(kCqtMovieSlot));
      control.SetUnanswered(false);
      break;
    case kIdRenderQualityChoices:
      control.AddTextItem(2, Message(9000014));
      control.AddTextItem(3, Message(9000015));
      control.SetUnanswered(false);
      break;
    case kIdRenderQualityStatic: control.SetUInt(uint32_t(m_qtvr.renderQualityStatic)); break;
    case kIdRenderQualityMotion: control.SetUInt(uint32_t(m_qtvr.renderQualityMotion)); break;
    case kIdPanMinimum:
    case kIdPanMaximum:
    case kIdPanDefault:
    case kIdTiltMinimum:
    case kIdTiltMaximum:
    case kIdTiltDefault:
    case kIdFovMaximum:
      control.SetDouble(*AngleField(id));
      break;
    case kIdFovMinimum:
      control.SetDouble(m_qtvr.fovMinimum);
      control.SetEnabled(!m_qtvr.optimalMinFov);
      break;
    case kIdFovDefault:
      control.SetDouble(m_qtvr.fovDefault);
      control.SetEnabled(!m_qtvr.optimalDefFov);
      break;
    case kIdOptimalMinFov: control.SetChar(m_qtvr.optimalMinFov ? 1 : 0); break;
    case kIdOptimalDefFov: control.SetChar(m_qtvr.optimalDefFov ? 1 : 0); break;
    case kIdFovMinZoom:
      control.SetDouble(m_qtvr.fovMinZoom);
      control.SetEnabled(m_qtvr.optimalMinFov);
      break;
    case kIdFovDefZoom:
      control.SetDouble(m_qtvr.fovDefZoom);
      control.SetEnabled(m_qtvr.optimalDefFov);
      break;
    case kIdWindowWidth: control.SetInt(m_qtvr.windowWidth); break;
    case kIdWindowHeight: control.SetInt(m_qtvr.windowHeight); break;
    case kIdTileColumns:
      control.SetInt(m_qtvr.tileColumns);
      control.SetEnabled(!m_qtvr.autoTiling);
      break;
    case kIdTileRows:
      control.SetInt(m_qtvr.tileRows);
      control.SetEnabled(!m_qtvr.autoTiling);
      break;
    case kIdAutoTiling: control.SetChar(m_qtvr.autoTiling ? 1 : 0); break;
    case kIdAutoTileSize:
      control.SetInt(m_qtvr.autoTileSize);
      control.SetEnabled(m_qtvr.autoTiling);
      break;
    case kIdMakePreview: control.SetChar(preview ? 1 : 0); break;
    case kIdPreviewSource:
      control.SetUInt(uint32_t(m_preview.source));
      control.SetEnabled(preview);
      break;
    case kIdPreviewFile:
      control.SetString(m_preview.file);
      control.SetEnabled(preview && m_preview.source == 1);
      break;
    case kIdNoValue36:
    case kIdNoValue40:
      control.SetEnabled(preview);
      break;
    case kIdPreviewSize:
      control.SetInt(m_preview.size);
      control.SetEnabled(preview && m_preview.source == 0);
      break;
    case kIdBlurPreview:
      control.SetChar(m_preview.blur ? 1 : 0);
      control.SetEnabled(preview && m_preview.source == 0);
      break;
    case kIdGreyPreview:
      control.SetChar(m_preview.grey ? 1 : 0);
      control.SetEnabled(preview && m_preview.source == 0);
      break;
    case kIdPreviewCodec:
      control.SetUInt(uint32_t(m_slots[kCqtPreviewSlot].index));
      control.SetEnabled(preview);
      break;
    case kIdPreviewQualityName:
      control.SetString(GetQualityName(m_slots[kCqtPreviewSlot].quality, false));
      control.SetEnabled(preview);
      break;
    case kIdPreviewCodecOptions:
      control.SetEnabled(preview && HasCodecOptions(kCqtPreviewSlot));
      control.SetUnanswered(false);
      break;
    default:
      break;
  }
}
