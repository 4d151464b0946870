/*
 * Converts text between the user's locale encoding, UTF-16 and UTF-8, and formats and parses
 * numbers independently of the locale. The locale conversions switch the calling thread to a
 * cached locale and step through wide characters; the UTF ones share decoders that take one
 * character and advance an index. Bytes the locale cannot decode can be carried through UTF-16 as
 * reserved units and turned back into the same bytes later. Decoders report bad input as
 * kNotACharacter, and their callers choose between failing and substituting.
 */
#include "platform/PlatText.h"

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <glib.h>
#include <locale.h>

namespace plat {

namespace {

// The C library's "C" locale, for numbers.
locale_t CLocale() {
  // Made on first use and shared from then on; callers must not free the handle.
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// A locale with no codeset name counts as ASCII too, so UserLocale looks for something wider in
// both cases.
bool IsAsciiCodeset(locale_t locale) {
  const char* codeset = nl_langinfo_l(CODESET, locale);
  return codeset == nullptr || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
         std::strcmp(codeset, "ASCII") == 0 || std::strcmp(codeset, "US-ASCII") == 0;
}

// The user's default character encoding, made once from the environment (LC_ALL, LC_CTYPE, LANG).
locale_t UserLocale() {
  // The order is the environment's locale, then C.UTF-8 if that one is missing or plain ASCII,
  // then whatever is left. The choice is made once, so later changes to the environment have no
  // effect.
  static locale_t locale = [] {
    locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (user != static_cast<locale_t>(0) && !IsAsciiCodeset(user)) return user;
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (utf8 != static_cast<locale_t>(0)) {
      // The static keeps just the returned handle, so the rejected one is released here.
      if (user != static_cast<locale_t>(0)) freelocale(user);
      return utf8;
    }
    return user != static_cast<locale_t>(0) ? user : CLocale();
  }();
  return locale;
}

// Switches this thread to a locale for the lifetime of the object; the process locale and other
// threads are untouched.
class ScopedLocale {
 public:
  // The multibyte functions used below take no locale argument, which is why the thread's own
  // locale is switched. The destructor puts back what uselocale returned, so scopes may nest.
  explicit ScopedLocale(locale_t locale) : previous_(uselocale(locale)) {}
  ~ScopedLocale() { uselocale(previous_); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  locale_t previous_;
};

// Whether the unit at `i` is the escape of a byte: in the reserved range, and not the second half
// of a character of two units (whose second unit may lie in that range too).
bool IsByteEscapeAt(const std::u16string& units, size_t i) {
  return units[i] >= kFirstByteEscape && units[i] <= kLastByteEscape &&
         !(i > 0 && units[i - 1] >= 0xD800 && units[i - 1] <= 0xDBFF);
}

}  // namespace

bool UserNarrowToUtf16(const char* text, std::u16string& out) {
  out.clear();
  if (text == nullptr || *text == '\0') return true;
  ScopedLocale scope(UserLocale());
  std::mbstate_t state{};
  const char* source = text;
  // The first pass has no destination and just counts characters; it also finds any invalid
  // sequence before anything is stored. The second pass starts again from a fresh state and fills
  // exactly that many.
  size_t count = std::mbsrtowcs(nullptr, &source, 0, &state);
  if (count == static_cast<size_t>(-1)) return false;
  std::wstring wide(count, L'\0');
  state = std::mbstate_t{};
  source = text;
  std::mbsrtowcs(wide.data(), &source, count, &state);
  out.reserve(count);
  for (wchar_t ch : wide) {
    if (!AppendUtf16(static_cast<char32_t>(ch), out)) {
      out.clear();
      return false;
    }
  }
  return true;
}

bool Utf16ToUserNarrow(const std::u16string& text, std::string& out) {
  out.clear();
  std::wstring wide;
  wide.reserve(text.size());
  // Conversion ends at the first zero unit, even if the string is longer.
  for (size_t i = 0; i < text.size() && text[i] != 0;) {
    const char32_t character = NextUtf16Character(text.data(), text.size(), i);
    // An unpaired surrogate fails the whole conversion; the output is already empty by then.
    if (character == kNotACharacter) return false;
    wide.push_back(static_cast<wchar_t>(character));
  }
  if (wide.empty()) return true;
  ScopedLocale scope(UserLocale());
  std::mbstate_t state{};
  const wchar_t* source = wide.c_str();
  size_t count = std::wcsrtombs(nullptr, &source, 0, &state);
  if (count == static_cast<size_t>(-1)) return false;
  out.assign(count, '\0');
  state = std::mbstate_t{};
  source = wide.c_str();
  std::wcsrtombs(out.data(), &source, count, &state);
  return true;
}

void NarrowToUtf16KeepingBytes(const char* text, std::u16string& out) {
  out.clear();
  if (text == nullptr || *text == '\0') return;
  ScopedLocale scope(UserLocale());
  const size_t length = std::strlen(text);
  out.reserve(length);
  std::mbstate_t state{};
  for (size_t i = 0; i < length;) {
    wchar_t ch = 0;
    // Decoding goes one character at a time, so a bad byte costs just itself and the text after it
    // is still read.
    const size_t used = std::mbrtowc(&ch, text + i, length - i, &state);
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    // A byte that starts no character (or an incomplete one at the end) is kept as its escape.
    if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) || used == 0 ||
        !AppendUtf16(static_cast<char32_t>(ch), out)) {
      if (byte < 0x80) {
        // Not expected in any locale's encoding; kept as it is rather than lost.
        out.push_back(static_cast<char16_t>(byte));
      } else {
        // Byte 0x80 maps to kFirstByteEscape and 0xE9 to the unit 0x69 further on;
        // Utf16ToNarrowKeepingBytes reverses this.
        out.push_back(static_cast<char16_t>(kFirstByteEscape + (byte - 0x80)));
      }
      // The conversion state is unusable after an error, so decoding restarts cleanly at the next
      // byte.
      state = std::mbstate_t{};
      ++i;
      continue;
    }
    i += used;
  }
}

bool Utf16ToNarrowKeepingBytes(const std::u16string& text, std::string& out) {
  out.clear();
  // The result is gathered apart from the output, so a run that cannot be converted leaves the
  // caller with an empty string rather than a part of one.
  std::string converted;
  size_t start = 0;
  size_t end = text.find(u'\0');
  if (end == std::u16string::npos) end = text.size();
  // Runs of ordinary text go through the locale, escapes become their bytes.
  while (start < end) {
    size_t stop = start;
    while (stop < end && !IsByteEscapeAt(text, stop)) ++stop;
    // The run is empty when the text starts with an escape. Otherwise one of the two steps still
    // consumes a unit, so the loop always moves on.
    if (stop > start) {
      std::string part;
      if (!Utf16ToUserNarrow(text.substr(start, stop - start), part)) {
        out.clear();
        return false;
      }
      converted += part;
    }
    for (; stop < end && IsByteEscapeAt(text, stop); ++stop)
      converted += static_cast<char>(0x80 + (text[stop] - kFirstByteEscape));
    start = stop;
  }
  out = std::move(converted);
  return true;
}

std::string EscapeUndecodableBytes(const std::string& text) {
  std::u16string units;
  NarrowToUtf16KeepingBytes(text.c_str(), units);
  bool escaped = false;
  for (size_t i = 0; i < units.size(); ++i) escaped = escaped || IsByteEscapeAt(units, i);
  // Text that decodes fully is returned as it came, without a trip through UTF-16 and back.
  if (!escaped) return text;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  size_t start = 0;
  while (start < units.size()) {
    size_t stop = start;
    while (stop < units.size() && !IsByteEscapeAt(units, stop)) ++stop;
    std::string part;
    if (stop > start && Utf16ToUserNarrow(units.substr(start, stop - start), part)) shown += part;
    for (; stop < units.size() && IsByteEscapeAt(units, stop); ++stop) {
      // Undoes the escape's offset, so a stray byte 0xE9 is shown as the four characters \xE9.
      const unsigned byte = 0x80u + (units[stop] - kFirstByteEscape);
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    }
    start = stop;
  }
  return shown;
}

bool FormatInCLocale(std::string& out, const char* format, va_list arguments) {
  out.clear();
  if (format == nullptr) return false;
  ScopedLocale scope(CLocale());
  va_list measuring;
  // vsnprintf uses up the list it is given, so measuring works on a copy and the caller's list is
  // kept for the real pass. That list is spent on return, and ending it is left to the caller.
  va_copy(measuring, arguments);
  int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  if (length < 0) return false;
  // The extra byte is room for the terminator vsnprintf writes; the resize after it takes it off
  // again.
  out.assign(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, arguments);
  out.resize(static_cast<size_t>(length));
  return true;
}

double ParseDoubleInCLocale(const char* text) {
  if (text == nullptr) return 0.0;
  // Parsing stops at the first character that does not fit: "1.5mm" gives 1.5, "1,5" gives 1, and
  // text with no number gives 0.
  return strtod_l(text, nullptr, CLocale());
}

int ParseIntInCLocale(const char* text) {
  if (text == nullptr) return 0;
  // Parsed in a wider type and then clamped, so "3000000000" gives INT_MAX instead of wrapping.
  // strtoll_l itself stops at the limits of long long, which the clamps also catch.
  long long value = strtoll_l(text, nullptr, 10, CLocale());
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// Does not check its argument: surrogates and values above 0x10FFFF must be kept out by the
// caller. As an example, 0x20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(char32_t c, std::string& output) {
  if (c < 0x80) {
    output += static_cast<char>(c);
  } else if (c < 0x800) {
    output += static_cast<char>(0xC0 | (c >> 6));
    output += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    output += static_cast<char>(0xE0 | (c >> 12));
    output += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    output += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    output += static_cast<char>(0xF0 | (c >> 18));
    output += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    output += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    output += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool AppendUtf16(char32_t code, std::u16string& out) {
  if (code < 0x10000) {
    // Surrogate values are not characters; refusing them leaves the output unchanged, as for
    // values above 0x10FFFF.
    if (code >= 0xD800 && code <= 0xDFFF) return false;
    out.push_back(static_cast<char16_t>(code));
  } else if (code <= 0x10FFFF) {
    // 0x1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D and its lower ten bits 0x200
    // give DE00.
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
  } else {
    return false;
  }
  return true;
}

// The index must be below the text's size. It moves past the lead byte at once and past the rest
// only when the whole sequence is valid, so after a failure the next call resumes at the following
// byte and loops always advance.
char32_t NextUtf8Character(const std::string& text, size_t& index) {
  const auto lead = static_cast<unsigned char>(text[index]);
  ++index;
  if (lead < 0x80) return lead;
  int following = 0;
  char32_t c = 0;
  char32_t least = 0;  // the shortest form of a smaller character is not this character's
  // Leads C0 and C1 could only start overlong forms of ASCII, so the range begins at C2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    following = 1;
    c = lead & 0x1F;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    following = 2;
    c = lead & 0x0F;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    following = 3;
    c = lead & 0x07;
    least = 0x10000;
  } else {
    return kNotACharacter;
  }
  if (text.size() - index < static_cast<size_t>(following)) return kNotACharacter;
  for (int k = 0; k < following; ++k) {
    const auto next = static_cast<unsigned char>(text[index + static_cast<size_t>(k)]);
    if ((next & 0xC0) != 0x80) return kNotACharacter;
    c = (c << 6) | (next & 0x3F);
  }
  // Catches what the lead byte alone cannot: E0 80 80 has the right shape but decodes to 0, below
  // the 0x800 a three-byte form must reach.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kNotACharacter;
  index += static_cast<size_t>(following);
  return c;
}

char32_t NextUtf16Character(const char16_t* units, size_t count, size_t& index) {
  const char32_t unit = units[index];
  ++index;
  if (unit < 0xD800 || unit > 0xDFFF) return unit;
  // A high surrogate consumes the next unit only if that is a low one; otherwise the unit is left
  // for the next call. D83D DE00 gives 0x1F600.
  if (unit <= 0xDBFF && index < count && units[index] >= 0xDC00 && units[index] <= 0xDFFF) {
    const char32_t low = units[index];
    ++index;
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }
  return kNotACharacter;
}

std::string Utf16ToUtf8(const char16_t* units, size_t count, char32_t replacement) {
  std::string output;
  if (units == nullptr) return output;
  output.reserve(count);
  // Stops at a zero unit even before the count is reached, whereas Utf8ToUtf16 carries zero bytes
  // through.
  for (size_t i = 0; i < count && units[i] != 0;) {
    const char32_t character = NextUtf16Character(units, count, i);
    AppendUtf8(character == kNotACharacter ? replacement : character, output);
  }
  return output;
}

std::string Utf16ToUtf8(const std::u16string& text, char32_t replacement) {
  return Utf16ToUtf8(text.data(), text.size(), replacement);
}

std::u16string Utf8ToUtf16(const std::string& text, char32_t replacement) {
  std::u16string units;
  units.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char32_t character = NextUtf8Character(text, i);
    // A replacement that is itself a surrogate or above 0x10FFFF adds nothing, because AppendUtf16
    // refuses it.
    AppendUtf16(character == kNotACharacter ? replacement : character, units);
  }
  return units;
}

// Gives the unit index where each visible character begins, so that text can be divided without
// splitting one. For 'e', U+0301, 'x' the result is 0 and 2; for U+1F468, U+200D, U+1F469 it is
// just 0.
std::vector<size_t> CharacterStarts(const std::u16string& text) {
  std::vector<size_t> starts;
  bool joined = false;  // the character before ended in a zero-width joiner
  for (size_t i = 0; i < text.size();) {
    // An unpaired surrogate keeps its own value and a length of one, so it still counts as a
    // character.
    char32_t code = text[i];
    size_t length = 1;
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      length = 2;
    }
    // Marks (accents, variation selectors), an emoji's skin tone and a joiner belong to the
    // character before them; so does whatever a joiner joins.
    const bool continues = !starts.empty() &&
                           (joined || g_unichar_ismark(gunichar(code)) || code == 0x200D ||
                            (code >= 0x1F3FB && code <= 0x1F3FF));
    if (!continues) starts.push_back(i);
    joined = code == 0x200D;
    i += length;
  }
  return starts;
}

}  // namespace plat
