#pragma once
// The fixed key of every stored preference, in the order the preferences file lists them, with the
// value element that carries it, the data id under which the preferences kernel exposes it (0 when
// it exposes none) and the record field it names. Keys are compared byte for byte over their whole
// length. "TB-ThumbnailSize" and "QL-2DTextureSize" name one field.
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "kernel/CtbPreferences.h"

// The value elements of the preferences file.
enum class CtbPreferenceElement { Integer, Boolean, Real, Text, Colour, Blob };

// Where a key's value lives in the record.
using CtbPreferenceField =
    std::variant<int32_t CtbPreferences::*, bool CtbPreferences::*, double CtbPreferences::*,
                 CtbColor CtbPreferences::*, CtbString CtbPreferences::*, CqtCodecSettings CtbPreferences::*>;

struct CtbPreferenceKey {
  const char* key;
  CtbPreferenceElement element;
  int32_t dataId;
  CtbPreferenceField field;
};

// Every key, in file order.
const std::vector<CtbPreferenceKey>& PreferenceKeys();

// The key spelled exactly so, or null.
const CtbPreferenceKey* FindPreferenceKey(std::string_view name);

// Direct access to the field a key names, for the preferences file's writer and reader.
struct CtbPreferenceFieldAccess {
  static std::vector<CtbPreferenceKey> BuildKeys();
  template <class T>
  static T& Of(CtbPreferences& record, T CtbPreferences::*field) { return record.*field; }
  template <class T>
  static const T& Of(const CtbPreferences& record, T CtbPreferences::*field) { return record.*field; }
};
