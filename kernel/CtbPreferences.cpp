/*
 * Gives the preferences record its defaults and manages the byte blocks of its codec settings. The
 * shared field list expands into one ApplyDefault call per field, where a tag instead of a value
 * leaves the field alone. The fields that depend on the machine are set after that pass.
 */
#include "kernel/CtbPreferences.h"

#include <cstring>

#include "platform/PlatEnvironment.h"

CqtCodecSettings::CqtCodecSettings(const CqtCodecSettings& other) { Set(other.m_data, other.m_size); }

CqtCodecSettings& CqtCodecSettings::operator=(const CqtCodecSettings& other) {
  // Set frees the block before it copies, so without this check self-assignment would read freed
  // memory.
  if (this != &other) Set(other.m_data, other.m_size);
  return *this;
}

CqtCodecSettings::~CqtCodecSettings() { Set(nullptr, 0); }

void CqtCodecSettings::Set(const void* data, int32_t size) {
  delete[] m_data;
  m_data = nullptr;
  m_size = 0;
  if (size <= 0 || !data) return;
  m_data = new unsigned char[size_t(size)];
  std::memcpy(m_data, data, size_t(size));
  m_size = size;
}

namespace {

// Tags for the fields whose defaults are not plain values.
struct NoDefaultTag {};
struct ComputedTag {};
constexpr NoDefaultTag NoDefault;
constexpr ComputedTag Computed;

template <class T, class V>
void ApplyDefault(T& field, const V& value) { field = T(value); }
// More specialised than the generic template, so a tag selects this overload and is never
// converted to T.
template <class T>
void ApplyDefault(T&, NoDefaultTag) {}
template <class T>
void ApplyDefault(T&, ComputedTag) {}

}  // namespace

CtbPreferences::CtbPreferences() { SetDefaults(); }

int32_t CtbPreferences::DefaultCacheSize(uint64_t physicalBytes) {
  // The added 1 makes up for the fraction the shift drops: 127.5 MB gives 127 + 1 = 128, hence 25
  // rather than 0.
  const uint64_t megabytes = (physicalBytes >> 20) + 1;
  if (megabytes < 128) return 0;
  if (megabytes < 256) return 25;
  if (megabytes < 512) return 50;
  return 75;
}

void CtbPreferences::SetDefaults() {
#define VELQUIN_PREFERENCE_DEFAULT(kind, name, defaultValue) ApplyDefault(m_##name, defaultValue);
  VELQUIN_PREFERENCE_FIELDS(VELQUIN_PREFERENCE_DEFAULT)
#undef VELQUIN_PREFERENCE_DEFAULT
  m_CacheSize = DefaultCacheSize(plat::QueryMemoryStatus().totalPhysical);
  m_TmpDir = CtbString(plat::TempFolder().c_str());
}

// The pointer is only lent: the next SetCodecSettings or the record's destruction frees the block.
void CtbPreferences::GetCodecSettings(const unsigned char*& data, int32_t& size) const {
  data = m_codecSettings.GetData();
  size = m_codecSettings.GetSize();
}

void CtbPreferences::GetPreviewCodecSettings(const unsigned char*& data, int32_t& size) const {
  data = m_previewCodecSettings.GetData();
  size = m_previewCodecSettings.GetSize();
}
