#pragma once
// The preferences of the whole process. The kernel owns the live record that every component reads
// and changes, the path of the preferences file it loads and saves, and an editing state for
// settings pages: a scratch record and the working values of the image-format pages, reached by
// data id and applied (or reloaded) as settings groups. Changes are announced with the notices of
// the preferences domain (CtbPreferenceNotifiers.h); the cache-size preference is handed to the
// global cache.
//
// One instance, reached through GetInstance, lives from before start-up to the end of the process.
// Until it is bound to a data server its change notices go nowhere; its notifiers always reach
// their subscribers.
#include <cstdint>
#include <string_view>

#include "core/CtbString.h"
#include "kernel/CtbPreferences.h"
#include "kernel/CtbSubKernel.h"

class CtbImageSaver;

class CtbPreferencesKernel : public CtbSubKernel {
 public:
  // Settings groups.
  enum : CtbDataId {
    kDisplayGroup = 2000001,
    kJPEGGroup = 2000002,
    kPNGGroup = 2000003,
    kTGAGroup = 2000004,
    kTIFFGroup = 2000005,
    kSW3DGroup = 2000006,
  };
  // Value ids with a role of their own (the preference ids are listed with the key table).
  enum : CtbDataId {
    kFileNameId = 2000009,
    kLoadModeId = 2000010,
    kAnnotationSelectorId = 2000099,
    kAnnotationTextId = 2000101,
  };
  // Reset commands of the image-format pages.
  enum : CtbDataId {
    kResetJPEGCommand = 2000113,
    kResetPNGCommand = 2000114,
    kResetTGACommand = 2000115,
    kResetTIFFCommand = 2000116,
    kResetSW3DCommand = 2000117,
  };
  // Load modes: 0 reads the file, 1 reads it but keeps the application kind's own values, 2 only
  // renames the file and writes the live preferences there.
  enum : int32_t { kLoadReplace = 0, kLoadKeepApplication = 1, kLoadRename = 2 };
  // Application kinds whose values a load in mode 1 keeps.
  enum : int32_t { kCalibrationApplication = 1, kStitchingApplication = 2, kSceneApplication = 5 };
  // Retries of a failed save, each at a path that a subscriber of the save-impossible notice
  // offered.
  static constexpr int kMaxSaveAttempts = 4;

  CtbPreferencesKernel();
  ~CtbPreferencesKernel() override;

  static CtbPreferencesKernel& GetInstance();
  // Where the preferences live when the profile names no file: "velquin.ini" in this user's
  // settings folder ($VELQUIN_CONFIG_DIR when set), which is made when missing so that the first
  // save can create the file.
  static CtbString DefaultFilePath();

  void RegisterIds() override;
  void SetValue(CtbDataControl& control) override;
  void GetValue(CtbDataControl& control) override;
  void Execute(CtbDataControl& control) override;
  void UpdateCommand(CtbDataControl& control) override;
  void ApplyGroup(CtbDataId groupId) override;
  void LoadGroup(CtbDataId groupId) override;

  CtbPreferences& GetLivePreferences() { return m_live; }
  // Its own live record, bound or not (a bound component's GetPreferences reaches the same).
  CtbPreferences* GetPreferences() { return &m_live; }
  CtbPreferences& GetActivePreferences() { return m_live; }
  // The record that settings pages edit through the data ids.
  const CtbPreferences& GetScratchPreferences() const { return m_scratch; }

  void Load(const CtbString& path) { LoadFile(path, m_loadMode); }
  void LoadFile(const CtbString& path, int32_t mode);
  // Writes the live record to the current path. False when nothing was written: an empty path, or
  // a write that failed at every path offered.
  bool SaveFile();
  bool SetFileNameAndSave(const CtbString& path);
  CtbString GetFileName() const { return m_path; }
  int32_t GetLoadMode() const { return m_loadMode; }

  // Copies the scratch record into the live one, without notices.
  void CommitScratch() { m_live = m_scratch; }
  void SetApplicationKind(int32_t kind) { m_applicationKind = kind; }
  int32_t GetApplicationKind() const { return m_applicationKind; }
  int32_t GetAnnotationSelector() const { return m_annotationSelector; }

  // Gives a JPEG, PNG, TGA or TIFF saver the live record's settings of its format; other savers
  // are left alone.
  void ApplyImageSaverSettings(CtbImageSaver* saver) const;

  // One-line summaries of the live image-format settings.
  CtbString GetJPEGSummary() const;
  CtbString GetPNGSummary() const;
  CtbString GetTGASummary() const;
  CtbString GetTIFFSummary() const;
  CtbString GetSW3DSummary() const;

  // Single changes of the live record.
  void SetAnnotationSoftware(const CtbString& text) { m_live.SetAnnotationSoftware(text); }
  void SetObjectTransparency(int32_t value);
  void ToggleDisplayGrid();
  void ToggleLookAtAfterStitch() { m_live.SetLookAtAfterStitch(!m_live.GetLookAtAfterStitch()); }
  void SetClearUndoBufferOnSave(bool on) { m_live.SetClearUndoBufferOnSave(on); }

  // The key of a scene-graph display item (0 to 31), or null for another number.
  static const char* SceneGraphItemKey(int32_t item);

 private:
  // The image-format pages' working values.
  struct ImageFormatValues {
    int32_t jpegQuality = 0;
    bool jpegOptimize = false;
    bool jpegProgressive = false;
    int32_t jpegSmoothing = 0;
    int32_t pngCompression = 0;
    bool pngInterlace = false;
    bool tgaCompression = false;
    int32_t tiffCompression = 0;
    int32_t sw3dQuality = 0;
    int32_t sw3dGeometryQuality = 0;
  };

  bool SaveAttempts(int attemptsLeft);
  void ApplyDisplayGroup();
  void LoadImageFormatGroup(CtbDataId groupId);
  void ApplyImageFormatGroup(CtbDataId groupId);
  void KeepApplicationValues(const CtbPreferences& kept);

  // The data-id rows: each answers true when it knows the id.
  bool SetRecordValue(CtbDataControl& control);
  bool GetRecordValue(CtbDataControl& control);
  void SetImageFormatValue(CtbDataControl& control);
  void GetImageFormatValue(CtbDataControl& control);
  // Refuses `control` with an integer range, real range or integer minimum message.
  void RefuseIntRange(const CtbDataControl& control, const CtbString& label, int minimum,
                      int maximum);
  void RefuseRealRange(const CtbDataControl& control, const CtbString& label, double minimum,
                       double maximum);
  void RefuseIntMinimum(const CtbDataControl& control, const CtbString& label, int minimum);
  bool IsPageAtDefaults(CtbDataId command) const;
  void ResetPage(CtbDataId command);
  void NotifyResetCommands();
  CtbString* AnnotationText(int32_t selector, CtbPreferences& record);

  int32_t m_loadMode = 0;
  int32_t m_applicationKind = 0;
  CtbPreferences m_scratch;
  ImageFormatValues m_working;
  CtbPreferences m_live;
  CtbString m_path;
  // Which annotation text the annotation-text id edits: 0 to 7 in the order of the annotation keys.
  int32_t m_annotationSelector = 0;
};
