#pragma once
// The one record of every preference value: display colours and sizes, image-format options, the
// movie export settings with their two compressor-settings buffers, annotation texts, 3D export
// qualities, stitching, calibration and scene-editing display settings, the cache budget, the
// temporary folder and the external image editor.
//
// A plain value record: one getter and one setter per value, its defaults, nothing else. Range
// rules belong to the preferences kernel; the record accepts any value. The fields and their
// defaults are listed once, in CtbPreferenceFields.h, in the order of the preferences file.
#include <cstdint>

#include "core/CtbString.h"
#include "image/CtbPixelTypes.h"
#include "kernel/CtbPreferenceFields.h"

// The opaque settings of a movie compressor: an owned block of bytes and its size, absent and 0
// when empty. Copies duplicate the block; two holders never share one.
class CqtCodecSettings {
 public:
  CqtCodecSettings() = default;
  CqtCodecSettings(const CqtCodecSettings& other);
  CqtCodecSettings& operator=(const CqtCodecSettings& other);
  virtual ~CqtCodecSettings();

  // Frees the old block; a size above 0 then takes a copy of that many bytes of `data`. A size of
  // 0 or less leaves the settings empty and reads nothing.
  void Set(const void* data, int32_t size);
  const unsigned char* GetData() const { return m_data; }
  int32_t GetSize() const { return m_size; }

 private:
  unsigned char* m_data = nullptr;
  int32_t m_size = 0;
};

class CtbPreferences {
 public:
  static constexpr const char* kDefaultAnnotationSoftware = "TAMBLOR Software";
  static constexpr const char* kDefaultAnnotationURLLink = "https://velquin.example/";

  // Texts and both settings buffers empty, then the defaults.
  CtbPreferences();
  CtbPreferences(const CtbPreferences& other) = default;
  CtbPreferences& operator=(const CtbPreferences& other) = default;
  virtual ~CtbPreferences() = default;

  // Every field its default, except those without one (the optimal default field of view, the
  // constraint colour, the preview file, six of the annotation texts and the settings buffers),
  // which keep their values.
  void SetDefaults();

  // The defaults the kernel's reset commands restore.
  static int32_t DefaultJPEGQuality() { return 85; }
  static bool DefaultJPEGOptimize() { return false; }
  static bool DefaultJPEGProgressive() { return false; }
  static int32_t DefaultJPEGSmoothing() { return 0; }
  static int32_t DefaultPNGCompression() { return 6; }
  static bool DefaultPNGInterlace() { return false; }
  static bool DefaultTGACompression() { return false; }
  static int32_t DefaultTIFFCompression() { return 0; }
  static int32_t DefaultCodecType() { return 1785750887; }  // 'jpeg', first character highest
  static int32_t DefaultCodecQuality() { return 3; }
  static int32_t DefaultSW3DQuality() { return 75; }
  static int32_t DefaultSW3DGeometryQuality() { return 100; }

  // The cache budget's default for a machine with this much physical memory, in percent.
  static int32_t DefaultCacheSize(uint64_t physicalBytes);

  // The preferences file: a project-markup document whose root holds one preferences element with
  // one value element per key, in the order of the key table. Writing saves the whole record: the
  // new file is written beside the old one and renamed over it once every write and the close have
  // succeeded, so a failed save answers false and leaves the previous file as it was. Reading
  // answers false, with the record unchanged, when the file cannot be parsed or its root is not a
  // project; a root without preferences reads nothing and answers true. A key missing from the file
  // keeps its field's value, except the two settings buffers, which are emptied; when a key occurs
  // twice, the last one in the file wins. The border size never survives a restart: it reads as 0.
  bool WritePreferencesFile(const CtbString& path) const;
  bool ReadPreferencesFile(const CtbString& path);

  // The record's own buffers (not copies) and their sizes; null and 0 when empty.
  void GetCodecSettings(const unsigned char*& data, int32_t& size) const;
  void GetPreviewCodecSettings(const unsigned char*& data, int32_t& size) const;
  void SetCodecSettings(const void* data, int32_t size) { m_codecSettings.Set(data, size); }
  void SetPreviewCodecSettings(const void* data, int32_t size) { m_previewCodecSettings.Set(data, size); }

#define VELQUIN_PREFERENCE_ACCESSORS(kind, name, defaultValue) VELQUIN_PREFERENCE_ACCESSORS_##kind(name)
#define VELQUIN_PREFERENCE_ACCESSORS_Int(name) \
  int32_t Get##name() const { return m_##name; } \
  void Set##name(int32_t value) { m_##name = value; }
#define VELQUIN_PREFERENCE_ACCESSORS_Bool(name) \
  bool Get##name() const { return m_##name; }   \
  void Set##name(bool value) { m_##name = value; }
#define VELQUIN_PREFERENCE_ACCESSORS_Real(name) \
  double Get##name() const { return m_##name; } \
  void Set##name(double value) { m_##name = value; }
#define VELQUIN_PREFERENCE_ACCESSORS_Colour(name)                 \
  void Get##name(CtbColor& colour) const { colour = m_##name; } \
  void Set##name(const CtbColor& colour) { m_##name = colour; }
#define VELQUIN_PREFERENCE_ACCESSORS_Text(name)    \
  CtbString Get##name() const { return m_##name; } \
  void Set##name(CtbString text) { m_##name = std::move(text); }
  VELQUIN_PREFERENCE_FIELDS(VELQUIN_PREFERENCE_ACCESSORS)
#undef VELQUIN_PREFERENCE_ACCESSORS_Text
#undef VELQUIN_PREFERENCE_ACCESSORS_Colour
#undef VELQUIN_PREFERENCE_ACCESSORS_Real
#undef VELQUIN_PREFERENCE_ACCESSORS_Bool
#undef VELQUIN_PREFERENCE_ACCESSORS_Int
#undef VELQUIN_PREFERENCE_ACCESSORS

 private:
  friend struct CtbPreferenceFieldAccess;

#define VELQUIN_PREFERENCE_MEMBER(kind, name, defaultValue) VELQUIN_PREFERENCE_TYPE_##kind m_##name{};
#define VELQUIN_PREFERENCE_TYPE_Int int32_t
#define VELQUIN_PREFERENCE_TYPE_Bool bool
#define VELQUIN_PREFERENCE_TYPE_Real double
#define VELQUIN_PREFERENCE_TYPE_Colour CtbColor
#define VELQUIN_PREFERENCE_TYPE_Text CtbString
  VELQUIN_PREFERENCE_FIELDS(VELQUIN_PREFERENCE_MEMBER)
#undef VELQUIN_PREFERENCE_MEMBER

  CqtCodecSettings m_codecSettings;
  CqtCodecSettings m_previewCodecSettings;
};
