#pragma once
// The settings store that stands in for the system registry: keys named by paths such as
// "Software\\Maker\\Product\\1.0\\", each holding named values of a type (a 32-bit number or a
// text) and their raw bytes, kept in one file in the user's settings folder. Every change rewrites
// the file beside itself and renames it over the old one, so an interrupted write never leaves a
// half-written store. A store that cannot be read is empty; one that cannot be written refuses the
// change and says so. The file is outside input: one larger than kMaxFileSize cannot be read (it
// is left as it is), and a change that would make the store larger is refused.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plat {

enum class RegistryType : uint32_t { kString = 1, kDword = 4 };

struct RegistryValue {
  RegistryType type = RegistryType::kString;
  std::vector<unsigned char> bytes;
};

class RegistryStore {
 public:
  static constexpr size_t kMaxFileSize = size_t(1) << 20;

  // The store in `path`; the default store is "registry" in ConfigFolder() (made when missing).
  explicit RegistryStore(std::string path);
  static std::string DefaultPath();

  // Whether the key exists; with `create`, it is made (and the store written) when missing.
  // False when the key is missing and cannot be made.
  bool OpenKey(const std::string& key, bool create);
  // The value's type and bytes; nullopt when the key or the value is missing.
  std::optional<RegistryValue> QueryValue(const std::string& key, const std::string& name) const;
  // Stores the value (making the key); false when the store cannot be written.
  bool SetValue(const std::string& key, const std::string& name, const RegistryValue& value);
  // Removes the value; false when it was not there or the store cannot be written.
  bool DeleteValue(const std::string& key, const std::string& name);

  const std::string& GetPath() const { return m_path; }

 private:
  using Key = std::map<std::string, RegistryValue>;
  using Keys = std::map<std::string, Key>;
  // Key names compare without regard to ASCII case, as the system's do.
  static std::string Fold(const std::string& key);
  bool Read(Keys& keys) const;
  bool Write(const Keys& keys) const;

  std::string m_path;
};

}  // namespace plat
