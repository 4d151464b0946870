#pragma once
// Text conversions that depend on the C library's locales, kept in one place.
//
// Narrow text is in the user's locale encoding. When the user's locale is plain ASCII (LANG unset,
// "C" or "POSIX") we take UTF-8 instead: file names and texts on this system are UTF-8 in practice,
// and an ASCII-only conversion would turn every accented file name into the empty text.
// Numbers are formatted and parsed in the "C" locale whatever the process locale is, so the decimal
// point is always '.'.
#include <cstdarg>
#include <string>
#include <vector>

namespace plat {

// Converts narrow text in the user's encoding, up to its first 0 byte, to UTF-16.
// False (and `out` emptied) on an invalid multibyte sequence.
bool UserNarrowToUtf16(const char* text, std::u16string& out);

// Converts UTF-16 units, up to the first 0 unit, to the user's encoding. False (and `out` emptied)
// when a unit cannot be represented (an unpaired surrogate, or a character outside the encoding).
bool Utf16ToUserNarrow(const std::u16string& text, std::string& out);

// File names on this system are bytes, in the user's encoding in practice but not always (a name
// from an old camera card or an archive may be Latin-1 under a UTF-8 locale). These two keep every
// byte: a byte that does not decode becomes one unit of the reserved range U+DC80..U+DCFF (a lone
// low surrogate, which no decoded text holds alone), and such a unit turns back into its byte
// unless it is the second half of a character of two units. Text that decodes is converted as by
// the functions above.
constexpr char16_t kFirstByteEscape = 0xDC80;
constexpr char16_t kLastByteEscape = 0xDCFF;
// Never fails: every byte up to the first 0 is kept, decoded or escaped.
void NarrowToUtf16KeepingBytes(const char* text, std::u16string& out);
// False (and `out` emptied) only when a unit can be neither encoded nor turned back into a byte.
bool Utf16ToNarrowKeepingBytes(const std::u16string& text, std::string& out);
// Narrow text (the user's encoding) as it is shown: a byte that does not decode is written as
// "\xE9" (upper-case hexadecimal), so that a name that is not valid text can still be read and
// told apart from another.
std::string EscapeUndecodableBytes(const std::string& text);

// Where each character of a text begins, as a person counts characters: a pair of units is one,
// and so is a letter with the marks that combine with it (accents, variation selectors, an emoji's
// skin tone) or a sequence joined by zero-width joiners. The unit offsets in order, the first 0;
// none for an empty text.
std::vector<size_t> CharacterStarts(const std::u16string& text);

// Appends the UTF-8 form of a character (up to 0x10FFFF, no surrogate), whatever the locale.
void AppendUtf8(char32_t character, std::string& output);
// Appends the UTF-16 form of a character (one unit, or two surrogates); false, nothing appended, for
// a surrogate's code or a code past 0x10FFFF.
bool AppendUtf16(char32_t character, std::u16string& output);
// The character of the UTF-8 text that begins at `index`, which is moved past it; for a byte that
// begins no whole, shortest sequence of a character (or a surrogate's code), kNotACharacter, and
// `index` moves past that byte alone. `index` must be below the text's size. Whatever the locale.
constexpr char32_t kNotACharacter = 0xFFFFFFFF;
char32_t NextUtf8Character(const std::string& text, size_t& index);
// The character of the `count` UTF-16 units that begins at `index`, which is moved past it: a pair
// of surrogates is the one character it encodes; an unpaired surrogate is kNotACharacter, and
// `index` moves past that unit alone. `index` must be below `count`.
char32_t NextUtf16Character(const char16_t* units, size_t count, size_t& index);

// UTF-16 units, up to `count` or the first zero unit, as UTF-8, whatever the locale; each unpaired
// surrogate becomes `replacement` (a character, which the caller chooses: the markup's files hold
// '?', the clipboard's texts U+FFFD).
std::string Utf16ToUtf8(const char16_t* units, size_t count, char32_t replacement);
std::string Utf16ToUtf8(const std::u16string& text, char32_t replacement);
// UTF-8 as UTF-16 units, whatever the locale; each byte that begins no whole, shortest sequence of
// a character becomes `replacement`. Zero bytes are kept.
std::u16string Utf8ToUtf16(const std::string& text, char32_t replacement);

// vsnprintf in the "C" locale into `out`, sized to the whole result. False on a format error.
bool FormatInCLocale(std::string& out, const char* format, va_list arguments)
    __attribute__((format(printf, 2, 0)));

// atof and atol in the "C" locale: leading blanks skipped, stops at the first character that does
// not fit, 0 when nothing fits. The integer saturates at the 32-bit limits.
double ParseDoubleInCLocale(const char* text);
int ParseIntInCLocale(const char* text);

}  // namespace plat
