#include "ui/CtbTextCut.h"

#include <string>
#include <vector>

#include "platform/PlatText.h"

CtbString CutInMiddle(const CtbString& text, int room, const CtbTextWidth& width) {
  if (width(text) <= room) return text;
  const std::u16string& units = text.Units();
  const std::vector<size_t> starts = plat::CharacterStarts(units);
  const int count = int(starts.size());
  // `kept` whole characters: the first kept / 2, the ellipsis, the last (kept + 1) / 2.
  const auto cut = [&](int kept) {
    const int head = kept / 2, tail = kept - head;
    const size_t headEnd = size_t(head) < starts.size() ? starts[size_t(head)] : units.size();
    const size_t tailStart = starts[size_t(count - tail)];
    return CtbString(units.substr(0, headEnd) + kCutEllipsis + units.substr(tailStart));
  };
  // The widest cut that fits: its width grows with what it keeps.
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
