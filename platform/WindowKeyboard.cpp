/*
 * Keeps one up-or-down flag for each of the 256 virtual-key codes and maps characters to the US
 * keys that type them. The two halves share nothing: the flags change through the setters, while
 * the mapping works from its argument and constant tables alone.
 */
#include "platform/WindowKeyboard.h"

#include <atomic>

namespace plat {

namespace {
// Static storage starts out false, so keys count as up until something reports otherwise.
std::atomic<bool> g_down[256];
}

bool IsKeyDown(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return false;
  return g_down[virtualKey].load(std::memory_order_relaxed);
}

void SetKeyDown(int virtualKey, bool down) {
  if (virtualKey < 0 || virtualKey > 255) return;
  g_down[virtualKey].store(down, std::memory_order_relaxed);
}

void ResetKeyboard() {
  for (auto& key : g_down) key.store(false, std::memory_order_relaxed);
}

// Letters give the code of the capital: 'a' is 0x41, 'A' is 0x141 with the shift bit.
int16_t KeyScan(char character) {
  const unsigned char c = static_cast<unsigned char>(character);
  constexpr int16_t kShift = 0x100;
  if (c >= 'a' && c <= 'z') return static_cast<int16_t>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<int16_t>(kShift | c);
  if (c >= '0' && c <= '9') return static_cast<int16_t>(c);
  // The shifted digits of the top row, in order from 0 to 9.
  static const char kShiftedDigits[] = ")!@#$%^&*(";
  // '@' stands at index 2, so it gives 0x100 | 0x32 = 0x132.
  for (int digit = 0; digit < 10; ++digit)
    if (c == static_cast<unsigned char>(kShiftedDigits[digit])) return static_cast<int16_t>(kShift | ('0' + digit));
  struct Punctuation {
    char plain;
    char shifted;
    int key;
  };
  static const Punctuation kPunctuation[] = {
      {';', ':', 0xBA}, {'=', '+', 0xBB}, {',', '<', 0xBC}, {'-', '_', 0xBD}, {'.', '>', 0xBE},
      {'/', '?', 0xBF}, {'`', '~', 0xC0}, {'[', '{', 0xDB}, {'\\', '|', 0xDC}, {']', '}', 0xDD},
      {'\'', '"', 0xDE},
  };
  // '?' is the shifted character of key 0xBF and gives 0x1BF.
  for (const Punctuation& p : kPunctuation) {
    if (c == static_cast<unsigned char>(p.plain)) return static_cast<int16_t>(p.key);
    if (c == static_cast<unsigned char>(p.shifted)) return static_cast<int16_t>(kShift | p.key);
  }
  switch (c) {
    case ' ': return 0x20;
    case '\t': return 0x09;
    case '\r': return 0x0D;
    case '\b': return 0x08;
    case 0x1B: return 0x1B;
    default: return -1;
  }
}

}  // namespace plat
