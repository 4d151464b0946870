#pragma once
// The wizard's settings in the settings store, under the product's key
// "Software\TAMBLOR\<product name>\<major>.<minor>\". Every read falls back to its default when the
// key or the value cannot be had; every write is skipped, silently, when the key cannot be opened
// for writing. Numbers are stored as 32-bit values, texts with their terminating zero, reals as
// their "%g" text.
#include <cstdint>

#include "core/CtbString.h"

namespace plat {
class RegistryStore;
}

// The name the wizard gives itself and the version of this build.
const char* GetWizardProductName();
void GetWizardVersion(uint32_t version[4]);
// "%d.%d" of the first two version numbers.
CtbString GetWizardVersionText();
// The product key's path.
CtbString GetWizardProductKey();

// The store these functions use: the default store unless a test set one (null: the default).
void SetWizardRegistryStore(plat::RegistryStore* store);

// Opens (creating it for writing) the product key; true on success.
bool RegOpenProductKey(bool write);
uint32_t RegReadDword(const char* name, uint32_t defaultValue);
// True only when the stored number is exactly 1.
bool RegReadBool(const char* name, bool defaultValue);
CtbString RegReadString(const char* name, const CtbString& defaultValue);
double RegReadDouble(const char* name, double defaultValue);
void RegWriteDword(const char* name, uint32_t value);
void RegWriteBool(const char* name, bool value);
void RegWriteString(const char* name, const CtbString& value);
void RegWriteDouble(const char* name, double value);
void RegDeleteProductValue(const char* name);
