#include "ui/CtbTextCut.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/PlatText.h"

namespace {

// How many characters may stand between a name's last number and its extension (" copy", "_edit",
// " (2)") for the number still to be the end that tells the name from the others of its set.
constexpr int kNearTheEnd = 5;

bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// How many characters at the end of `units` tell it from names alike: its last number before the
// extension and all that follows it, when that number stands near the extension; 0 when no number
// does (then nothing at the end weighs more than the beginning).
int TellingEnd(const std::u16string& units, const std::vector<size_t>& starts) {
  size_t dot = units.rfind(u'.');
  if (dot == std::u16string::npos || dot == 0) dot = units.size();  // no extension, or a name that is one
  size_t numberEnd = dot;
  while (numberEnd > 0 && !IsDigit(units[numberEnd - 1])) --numberEnd;
  if (numberEnd == 0) return 0;
  size_t numberStart = numberEnd - 1;
  while (numberStart > 0 && IsDigit(units[numberStart - 1])) --numberStart;
  // The whole characters that begin at or after a unit.
  const auto charactersFrom = [&starts](size_t unit) {
    return int(starts.end() - std::lower_bound(starts.begin(), starts.end(), unit));
  };
  if (charactersFrom(numberEnd) - charactersFrom(dot) > kNearTheEnd) return 0;
  return charactersFrom(numberStart);
}

}  // namespace

CtbString CutInMiddle(const CtbString& text, int room, const CtbTextWidth& width) {
  if (width(text) <= room) return text;
  const std::u16string& units = text.Units();
  const std::vector<size_t> starts = plat::CharacterStarts(units);
  const int count = int(starts.size());
  const int telling = TellingEnd(units, starts);
  // `kept` whole characters: the end first up to what tells the name apart, then the beginning up to
  // as many as the end, then both alike with the end keeping the larger half. What each keeps only
  // grows with `kept`, and so does the width.
  const auto cut = [&](int kept) {
    const int tail = std::min(kept, std::max(telling, kept - kept / 2)), head = kept - tail;
    const size_t headEnd = size_t(head) < starts.size() ? starts[size_t(head)] : units.size();
    const size_t tailStart = starts[size_t(count - tail)];
    return CtbString(units.substr(0, headEnd) + kCutEllipsis + units.substr(tailStart));
  };
  // The widest cut that fits.
  int fits = 0, tooWide = count;  // count kept would be the whole text and more
  while (tooWide - fits > 1) {
    const int middle = (fits + tooWide) / 2;
    if (width(cut(middle)) <= room) fits = middle;
    else tooWide = middle;
  }
  if (fits >= 2) return cut(fits);
  const CtbString ellipsis(std::u16string(1, kCutEllipsis));
  return width(ellipsis) <= room ? ellipsis : CtbString();
}
