#pragma once
// The character a key symbol of the X keyboard stands for, for typing when no input method can be
// opened on the display: the symbols of Unicode (0x01000000 plus the code point), those of Latin-1
// (the code point itself), the keypad's characters, and the older symbols of the Latin, Baltic,
// Kana, Arabic, Cyrillic, Greek, technical, publishing, Hebrew, Thai and Hangul sets, each of which
// stands for one character.
namespace plat {

// The character of a key symbol, 0 for a symbol that stands for none (a function or modifier key,
// a symbol of no character, a code of a surrogate or beyond U+10FFFF).
char32_t KeysymToCharacter(unsigned long keysym);

}  // namespace plat
