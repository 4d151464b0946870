#include "platform/PlatClipboard.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

#include "platform/PlatText.h"
#include "platform/WindowSystem.h"

namespace plat {

namespace {

struct ClipboardState {
  bool open = false;
  Window* opener = nullptr;
  // Data of the formats that are not text, kept in the process.
  std::map<unsigned, std::vector<uint8_t>> other;
};

ClipboardState& State() {
  thread_local ClipboardState state;
  return state;
}

WindowBackend* Backend() { return WindowSystem::Current().GetBackend(); }

bool IsTextFormat(unsigned format) {
  return format == kClipboardText || format == kClipboardOemText || format == kClipboardUnicodeText;
}

// What stands in the clipboard's texts for a unit or byte that is no whole character.
constexpr char32_t kReplacement = 0xFFFD;

// The text of a text format's data, as UTF-8; false when it is not valid in that format.
bool DecodeText(unsigned format, const void* data, size_t size, std::string& utf8) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (format == kClipboardUnicodeText) {
    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2) {
      const char16_t u = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
      if (u == 0) break;
      units += u;
    }
    utf8 = Utf16ToUtf8(units, kReplacement);
    return true;
  }
  std::string narrow(reinterpret_cast<const char*>(bytes), size);
  narrow.resize(std::strlen(narrow.c_str()));
  std::u16string units;
  if (!UserNarrowToUtf16(narrow.c_str(), units)) return false;
  utf8 = Utf16ToUtf8(units, kReplacement);
  return true;
}

// The text in a text format, terminating zero included; false when the user's encoding cannot
// hold it.
bool EncodeText(unsigned format, const std::string& utf8, std::vector<uint8_t>& out) {
  const std::u16string units = Utf8ToUtf16(utf8, kReplacement);
  out.clear();
  if (format == kClipboardUnicodeText) {
    for (char16_t u : units) {
      if (u == 0) break;
      out.push_back(static_cast<uint8_t>(u & 0xFF));
      out.push_back(static_cast<uint8_t>(u >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return true;
  }
  std::string narrow;
  if (!Utf16ToUserNarrow(units, narrow)) return false;
  out.assign(narrow.begin(), narrow.end());
  out.push_back(0);
  return true;
}

}  // namespace

bool OpenClipboard(Window* owner) {
  ClipboardState& state = State();
  if (state.open && state.opener != owner) return false;
  state.open = true;
  state.opener = owner;
  return true;
}

bool CloseClipboard() {
  ClipboardState& state = State();
  if (!state.open) return false;
  state.open = false;
  state.opener = nullptr;
  return true;
}

bool EmptyClipboard() {
  ClipboardState& state = State();
  if (!state.open) return false;
  state.other.clear();
  if (WindowBackend* backend = Backend()) backend->SetClipboardText(nullptr);
  return true;
}

bool SetClipboardData(unsigned format, const void* data, size_t size) {
  ClipboardState& state = State();
  if (!state.open || (!data && size > 0)) return false;
  if (!IsTextFormat(format)) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    state.other[format] = std::vector<uint8_t>(bytes, bytes + size);
    return true;
  }
  std::string utf8;
  if (!DecodeText(format, data, size, utf8)) return false;
  WindowBackend* backend = Backend();
  if (!backend) return false;
  backend->SetClipboardText(&utf8);
  return true;
}

bool IsClipboardFormatAvailable(unsigned format) {
  if (!IsTextFormat(format)) return State().other.count(format) > 0;
  WindowBackend* backend = Backend();
  return backend && backend->HasClipboardText();
}

namespace {

// The clipboard's text, at most `maxUnits` units of it; `wholeOnly` gives up at once (false) when
// there is more than the bytes that could hold them, without converting what was read.
bool ReadText(unsigned format, size_t maxUnits, bool wholeOnly, std::vector<uint8_t>& out, bool& cut) {
  out.clear();
  cut = false;
  if (!State().open || !IsTextFormat(format)) return false;
  WindowBackend* backend = Backend();
  if (!backend) return false;
  // No read takes more than the limit, whatever its reader's own limit. A unit is at most three
  // bytes of UTF-8 (a character of two units takes four), so this many bytes hold the first
  // `maxUnits` units whole.
  maxUnits = std::min(maxUnits, kClipboardTextLimit);
  const size_t maxBytes = maxUnits * 3 + 4;
  std::string utf8;
  bool bytesCut = false;
  if (!backend->GetClipboardText(utf8, maxBytes, bytesCut)) return false;
  // The text ends at its first zero (another program's may hold one), however far it goes on.
  const size_t zero = utf8.find('\0');
  if (zero != std::string::npos) {
    utf8.resize(zero);
    bytesCut = false;
  }
  if (bytesCut && wholeOnly) {
    cut = true;
    return false;
  }
  std::u16string units = Utf8ToUtf16(utf8, kReplacement);
  if (units.size() > maxUnits) {
    size_t keep = maxUnits;
    if (keep > 0 && units[keep - 1] >= 0xD800 && units[keep - 1] < 0xDC00) --keep;
    units.resize(keep);
    cut = true;
  }
  cut = cut || bytesCut;
  if (!EncodeText(format, Utf16ToUtf8(units, kReplacement), out)) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace

bool GetClipboardText(unsigned format, size_t maxUnits, std::vector<uint8_t>& out, bool& cut) {
  return ReadText(format, maxUnits, false, out, cut);
}

bool GetClipboardData(unsigned format, std::vector<uint8_t>& out) {
  out.clear();
  ClipboardState& state = State();
  if (!state.open) return false;
  if (!IsTextFormat(format)) {
    auto it = state.other.find(format);
    if (it == state.other.end()) return false;
    out = it->second;
    return true;
  }
  bool cut = false;
  if (!ReadText(format, kClipboardTextLimit, true, out, cut)) return false;
  if (cut) {
    out.clear();
    return false;
  }
  return true;
}

bool PutClipboardText(const std::string& utf8) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  std::vector<uint8_t> bytes;
  const bool ok = EncodeText(kClipboardUnicodeText, utf8, bytes) &&
                  SetClipboardData(kClipboardUnicodeText, bytes.data(), bytes.size());
  CloseClipboard();
  return ok;
}

bool TakeClipboardText(std::string& utf8) {
  utf8.clear();
  if (!OpenClipboard(nullptr)) return false;
  std::vector<uint8_t> bytes;
  const bool ok = GetClipboardData(kClipboardUnicodeText, bytes);
  CloseClipboard();
  return ok && DecodeText(kClipboardUnicodeText, bytes.data(), bytes.size(), utf8);
}

}  // namespace plat
