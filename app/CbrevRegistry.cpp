/*
 * Moves named settings between typed values and the raw bytes of a plat::RegistryStore. Reads go
 * through Query and writes through Store; both open the product key on each call, so no earlier
 * RegOpenProductKey is needed. Flags are carried by the number functions and reals by the text
 * functions, so they share those functions' limits and defaults.
 */
#include "app/CbrevRegistry.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/PlatRegistry.h"

namespace {

constexpr const char* kProductName = "Velquin OXM";
// The first two numbers are part of the key's path, so changing either one makes earlier settings
// unreachable from here.
constexpr uint32_t kVersion[4] = {1, 0, 0, 0};
// A text value longer than this (terminator included) is not read: the default applies.
constexpr size_t kStringBufferBytes = 2048;
// The size of a number's buffer.
constexpr size_t kDwordBytes = 4;

// Not owned: a store set here must outlive the calls made while it is set.
plat::RegistryStore* g_testStore = nullptr;

// The store of this call: the test's, or the default one at its current path (the settings folder
// can move between calls when the environment changes).
std::unique_ptr<plat::RegistryStore> DefaultStore() {
  return std::make_unique<plat::RegistryStore>(plat::RegistryStore::DefaultPath());
}

// The default store is destroyed as soon as f returns, so f must hand back values, not pointers
// into the store.
template <class F>
auto WithStore(F&& f) {
  if (g_testStore) return f(*g_testStore);
  const std::unique_ptr<plat::RegistryStore> store = DefaultStore();
  return f(*store);
}

std::string Key() { return GetWizardProductKey().ToStdString(); }

std::optional<plat::RegistryValue> Query(const char* name) {
  return WithStore([&](plat::RegistryStore& store) -> std::optional<plat::RegistryValue> {
    // Opened for reading only, so looking up a setting does not ask for the key to be created.
    if (!store.OpenKey(Key(), false)) return std::nullopt;
    return store.QueryValue(Key(), name);
  });
}

void Store(const char* name, const plat::RegistryValue& value) {
  WithStore([&](plat::RegistryStore& store) {
    if (store.OpenKey(Key(), true)) store.SetValue(Key(), name, value);
    return 0;
  });
}

}  // namespace

const char* GetWizardProductName() { return kProductName; }

void GetWizardVersion(uint32_t version[4]) {
  for (int i = 0; i < 4; ++i) version[i] = kVersion[i];
}

CtbString GetWizardVersionText() {
  CtbString text;
  text.FormatInt(int(kVersion[0]));
  text += CtbString(".");
  CtbString minor;
  minor.FormatInt(int(kVersion[1]));
  text += minor;
  return text;
}

CtbString GetWizardProductKey() {
  CtbString key("Software\\TAMBLOR\\");
  key += CtbString(kProductName);
  key += CtbString("\\");
  key += GetWizardVersionText();
  key += CtbString("\\");
  return key;
}

void SetWizardRegistryStore(plat::RegistryStore* store) { g_testStore = store; }

bool RegOpenProductKey(bool write) {
  return WithStore([&](plat::RegistryStore& store) { return store.OpenKey(Key(), write); });
}

uint32_t RegReadDword(const char* name, uint32_t defaultValue) {
  const std::optional<plat::RegistryValue> value = Query(name);
  // The stored type is not examined: whatever bytes fit the number's buffer are read as one.
  if (!value || value->bytes.size() > kDwordBytes) return defaultValue;
  // Low byte first: the bytes 2C 01 give 0x2C + (0x01 << 8) = 300. A value with no bytes gives 0,
  // not the default.
  uint32_t number = 0;
  for (size_t i = 0; i < value->bytes.size(); ++i) number |= uint32_t(value->bytes[i]) << (8 * i);
  return number;
}

// The default passes through as 1 or 0, so it survives a missing value; a stored 2 gives false
// even when the default is true.
bool RegReadBool(const char* name, bool defaultValue) { return RegReadDword(name, defaultValue ? 1 : 0) == 1; }

CtbString RegReadString(const char* name, const CtbString& defaultValue) {
  const std::optional<plat::RegistryValue> value = Query(name);
  if (!value || value->bytes.size() > kStringBufferBytes) return defaultValue;
  std::string text(value->bytes.begin(), value->bytes.end());
  // Cuts at the first zero, which drops the terminator RegWriteString adds; bytes without one are
  // taken whole.
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return CtbString(text);
}

double RegReadDouble(const char* name, double defaultValue) {
  CtbString fallback;
  // The default takes the text route too, so it comes back with six significant digits: 0.12345678
  // returns as 0.123457.
  fallback.Format("%g", defaultValue);
  const CtbString text = RegReadString(name, fallback);
  // Text that is not a number reads as 0, as the run-time conversion does.
  return text.ToDouble();
}

void RegWriteDword(const char* name, uint32_t number) {
  plat::RegistryValue value;
  value.type = plat::RegistryType::kDword;
  for (size_t i = 0; i < kDwordBytes; ++i) value.bytes.push_back(static_cast<unsigned char>(number >> (8 * i)));
  Store(name, value);
}

void RegWriteBool(const char* name, bool flag) { RegWriteDword(name, flag ? 1 : 0); }

void RegWriteString(const char* name, const CtbString& text) {
  plat::RegistryValue value;
  value.type = plat::RegistryType::kString;
  const std::string bytes = text.ToStdString();
  value.bytes.assign(bytes.begin(), bytes.end());
  // The terminator counts towards kStringBufferBytes, so 2047 bytes is the longest text
  // RegReadString gives back.
  value.bytes.push_back(0);
  Store(name, value);
}

void RegWriteDouble(const char* name, double number) {
  CtbString text;
  // Six significant digits are kept: 1234567 is stored as 1.23457e+06 and reads back as 1234570.
  text.Format("%g", number);
  RegWriteString(name, text);
}

void RegDeleteProductValue(const char* name) {
  WithStore([&](plat::RegistryStore& store) {
    if (store.OpenKey(Key(), true)) store.DeleteValue(Key(), name);
    return 0;
  });
}
