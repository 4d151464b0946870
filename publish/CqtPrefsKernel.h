#pragma once
// The sub-kernel that owns the movie export settings (data ids 9000000 and up): it exposes them as
// two settings groups (9000001 the movie and its node, 9000002 the preview), keeps a working copy in
// its parameter records and three compressor slots (movie, preview, hot spots), writes them to the
// "QT-" preferences when a group is applied, and hands the stored settings to an exporter just
// before each export. It is the program's only user of the compressor list.
//
// Refused values are announced with CtbDataRejectedNotifier and leave the working copy as it was.
// Without movie services every compressor operation answers false or does nothing, and the ids
// still answer from the records.
#include <cstdint>
#include <vector>

#include "core/CtbString.h"
#include "kernel/CtbSubKernel.h"
#include "platform/QtMovieCodecs.h"
#include "publish/CqtParameters.h"

class QtvrExporter;

// One compressor choice: its codec type, component and open instance, its 1-based list index (0
// the default component, which is the JPEG compressor) and quality index 0 to 5.
struct CqtCodecSlot {
  int32_t type = 0;
  plat::QtComponent component = 0;
  plat::QtComponentInstance instance = 0;
  int32_t index = 0;
  int32_t quality = 0;
};

enum CqtSlotKind : int { kCqtMovieSlot = 0, kCqtPreviewSlot = 1, kCqtHotSpotSlot = 2 };

// QuickTime's quality for a quality index: 0, 256, 512, 768, 1023, 1024; others 512.
int32_t CqtQualityFromIndex(int32_t index);

class CqtPrefsKernel : public CtbSubKernel {
 public:
  // Data ids of the block.
  enum : CtbDataId {
    kGroupMovie = 9000001,
    kGroupPreview = 9000002,
    kIdCodec = 9000005,
    kIdCodecChoices = 9000006,
    kIdCodecQuality = 9000007,
    kIdCodecQualityName = 9000008,
    kIdCodecOptions = 9000009,
    kIdRenderQualityChoices = 9000010,
    kIdRenderQualityStatic = 9000011,
    kIdRenderQualityMotion = 9000012,
    kIdPanMinimum = 9000013,
    kIdPanMaximum = 9000014,
    kIdPanDefault = 9000015,
    kIdTiltMinimum = 9000016,
    kIdTiltMaximum = 9000017,
    kIdTiltDefault = 9000018,
    kIdFovMinimum = 9000019,
    kIdFovMaximum = 9000020,
    kIdFovDefault = 9000021,
    kIdOptimalMinFov = 9000022,
    kIdOptimalDefFov = 9000023,
    kIdFovMinZoom = 9000024,
    kIdFovDefZoom = 9000025,
    kIdWindowWidth = 9000026,
    kIdWindowHeight = 9000027,
    kIdTileColumns = 9000028,
    kIdTileRows = 9000029,
    kIdAutoTiling = 9000030,
    kIdAutoTileSize = 9000031,
    kIdNoValue32 = 9000032,
    kIdMakePreview = 9000033,
    kIdPreviewSource = 9000034,
    kIdPreviewFile = 9000035,
    kIdNoValue36 = 9000036,
    kIdPreviewSize = 9000037,
    kIdBlurPreview = 9000038,
    kIdGreyPreview = 9000039,
    kIdNoValue40 = 9000040,
    kIdPreviewCodec = 9000041,
    kIdPreviewQuality = 9000042,
    kIdPreviewQualityName = 9000043,
    kIdPreviewCodecOptions = 9000044,
    kIdNoValue45 = 9000045,
  };

  CqtPrefsKernel();
  ~CqtPrefsKernel() override;

  void RegisterIds() override;
  void SetValue(CtbDataControl& control) override;
  void GetValue(CtbDataControl& control) override;
  void ApplyGroup(CtbDataId groupId) override;
  void LoadGroup(CtbDataId groupId) override;

  void LoadMovieGroup();
  void LoadPreviewGroup();
  // Loads both groups from the preferences and fills the exporter's compressor and parameter
  // records.
  void FillExportParameters(QtvrExporter& exporter);
  // Chooses the movie compressor: a JPEG photo compressor first, then Sorenson, then Cinepak, else
  // the default component; the choice is applied to the preferences.
  void SelectPreferredCodec();
  // "<compressor name> - <long quality name>".
  void GetCodecDescription(CtbString& text);
  static CtbString GetQualityName(int32_t index, bool longForm);

  bool IsQuickTimeAvailable() const { return m_quickTimeAvailable; }
  int32_t GetCodecCount() const;
  void LoadCodecList();
  // The name of list entry `index` (1-based): exactly as many characters as its length byte gives,
  // at most 31; empty out of range.
  CtbString GetCodecName(int32_t index) const;
  // The codec type of list entry `index` (1-based); 0 out of range.
  int32_t GetCodecType(int32_t index) const;

  bool SetCodecByType(CqtSlotKind slot, int32_t type);
  // Index 0, the default component, is the JPEG compressor (its component opened as for entry 1).
  bool SetCodecByIndex(CqtSlotKind slot, int32_t index);
  bool SetCodecSettings(CqtSlotKind slot, int32_t size, const void* bytes);
  void GetCodecSettings(CqtSlotKind slot, std::vector<uint8_t>& bytes);
  bool HasCodecOptions(CqtSlotKind slot);
  void ShowCodecOptions(CqtSlotKind slot);

  const CqtCodecSlot& GetSlot(CqtSlotKind slot) const { return m_slots[slot]; }
  CqtParametersQTVR& GetQtvrParameters() { return m_qtvr; }
  CqtParametersPreview& GetPreviewParameters() { return m_preview; }

 private:
  void Refuse(const CtbDataControl& control, const CtbString& message);
  bool ValidateAngle(const CtbDataControl& control, CtbDataId id, double value);
  bool SetPositiveInt(const CtbDataControl& control, int32_t& field, CtbDataId id);
  void Notify(CtbDataId id) { NotifyValueChanged(id, kCtbRefreshAll); }
  void LoadSlot(CqtSlotKind slot, int32_t type, int32_t quality, const unsigned char* settings, int32_t size);
  void ApplySlot(CqtSlotKind slot);
  // Points the slot at the compressor component of `type`, closing an instance it held.
  void OpenSlotComponent(CqtSlotKind slot, int32_t type);
  double* AngleField(CtbDataId id);

  bool m_quickTimeAvailable = false;
  bool m_hasCodecList = false;
  std::vector<uint8_t> m_codecList;
  int16_t m_showAll = 1;
  CqtParametersQTVR m_qtvr;
  CqtParametersPreview m_preview;
  CqtCodecSlot m_slots[3];
};
