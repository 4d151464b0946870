#pragma once
// Names too long for their room are cut in their middle, as file managers cut them: a set of
// photos named alike differs at the end (a number before the extension), which a cut at the end
// would take away from every one of them alike.
#include <functional>

#include "core/CtbString.h"

// The width of a text in pixels, in the font that draws it.
using CtbTextWidth = std::function<int(const CtbString&)>;

// The ellipsis that stands for what a cut text leaves out.
inline constexpr char16_t kCutEllipsis = u'\u2026';

// The text itself when it is no wider than `room`. Else its beginning and its end with an ellipsis
// between them, as many whole characters as fit (plat::CharacterStarts: never half a pair of units,
// never a letter without its marks), the end keeping the larger half, which holds the extension.
// A number near the end ("0117.jpg", "12 copy.jpg") is what tells a set's names apart: the end keeps
// it whole before the beginning keeps anything, and where even it does not fit, as much of it as
// does, its last digits first ("…117.jpg" rather than "Προβ….jpg" for every photo of the set).
// Where not even two characters fit beside the ellipsis, the ellipsis alone, or nothing when that
// does not fit either.
CtbString CutInMiddle(const CtbString& text, int room, const CtbTextWidth& width);
