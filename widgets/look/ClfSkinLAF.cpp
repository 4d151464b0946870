/*
 * Draws widgets from the pictures of a skin: an ini file names a bitmap per element, each a row of
 * equal cells, mostly one per state. The constructor reads elements and colours, then checks the
 * bitmaps; any problem text it leaves makes the skin unusable. The drawing methods turn a state
 * into a cell number and hand it to DrawElement, which keeps the margins at their own size,
 * stretches or tiles the middle, and draws nothing for an element without a picture. Several
 * drawing methods are empty and leave the surface as it was.
 */
#include "widgets/look/ClfSkinLAF.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "image/CtbImage.h"
#include "platform/PlatEnvironment.h"
#include "platform/PlatIniFile.h"
#include "ui/Ctb2DDraw.h"
#include "ui/CtbBitmapInfo.h"
#include "ui/CtbBitmapList.h"
#include "ui/CtbRegion.h"
#include "ui/CtwSliderInfo.h"

namespace {

// The see-through colour of transparent elements. MaskOf compares exactly, so a pixel one step off
// is drawn as part of the picture.
constexpr CtbColor kMagenta(255, 0, 255);
// Buffer sizes the skin's values are read into.
constexpr size_t kPathCapacity = 256;
// Three full numbers, as in "255 255 255", take 11 characters.
constexpr size_t kColourCapacity = 16;

CtbString g_skinsFolder;

// An empty folder stays empty instead of turning into the root "/".
std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// A skin name names one folder of the skins folder.
bool IsPlainName(const std::string& name) {
  // The name is used for both the folder and the file, so it has to be a single path component:
  // ".." would name the parent folder, and "a/b" would reach down two levels.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

bool Enabled(int state) { return (state & ClfLookAndFeel::kStateEnabled) != 0; }

// Whether margins fit a cell: none negative, and each pair no wider than the cell. The sums are
// taken in 64 bits: a skin's margins are outside input and may come near the largest int, where a
// 32-bit sum would wrap to a small or negative number and pass.
bool MarginsFit(int left, int top, int right, int bottom, int cellWidth, int cellHeight) {
  // Margins may use up the whole cell: 3 and 4 fit a width of 7 and leave a middle of zero, while
  // 3 and 5 do not fit.
  if (left < 0 || top < 0 || right < 0 || bottom < 0) return false;
  return int64_t{left} + right <= cellWidth && int64_t{top} + bottom <= cellHeight;
}

}  // namespace

// Defined here, where CtbBitmapInfo is a complete type, which destroying the element's info
// requires.
ClfSkinElement::ClfSkinElement() = default;
ClfSkinElement::~ClfSkinElement() = default;

// The first folder found wins: the one set by SetSkinsFolder, then the environment variable, then
// "skins/" under the configuration folder. Each answer ends in a slash, which the constructor
// relies on when it appends names.
CtbString ClfSkinLAF::GetSkinsFolder() {
  if (!g_skinsFolder.IsEmpty()) return g_skinsFolder;
  const std::string fromEnvironment = plat::EnvironmentValue("VELQUIN_SKINS_DIR");
  if (!fromEnvironment.empty()) return CtbString(WithSeparator(fromEnvironment));
  return CtbString(WithSeparator(plat::ConfigFolder()) + "skins/");
}

void ClfSkinLAF::SetSkinsFolder(const CtbString& folder) {
  // An empty folder removes the override, so the environment or the configuration folder counts
  // again. A look already built keeps the folder it took at construction.
  g_skinsFolder = folder.IsEmpty() ? CtbString() : CtbString(WithSeparator(folder.ToStdString()));
}

ClfSkinLAF::ClfSkinLAF(const char* skinName) : m_skinsFolder(GetSkinsFolder()) {
  // A null name becomes the empty one, which IsPlainName refuses, so it ends as a problem text
  // rather than a crash.
  const std::string name = skinName ? skinName : "";
  const std::string folder = m_skinsFolder.ToStdString();
  // With the folder "/x/skins/" and the name "blue" this gives "/x/skins/blue/blue.uis".
  m_skinFilePath = CtbString(folder + name + "/" + name + ".uis");
  plat::IniFile ini;
  plat::IniFile::Status status = plat::IniFile::Status::kMissing;
  // A refused name never reaches the disk. The status then stays kMissing, and the switch below
  // tests the name again to choose the message.
  if (IsPlainName(name)) status = ini.Load(m_skinFilePath.ToStdString());
  // The elements are read whatever the status, so each id has an entry even in a skin that failed.
  // Elements of one section share its margins, Tile, Trans and FrameCount: a FrameCount under
  // "Buttons" sets the cells of push, check and radio buttons alike.
  ReadElement(ini, "Buttons", "Bitmap", 5, kSkinButton);
  ReadElement(ini, "Tabs", "Image", 5, kSkinTab);
  ReadElement(ini, "Tabs", "Border", 1, kSkinTabBorder);
  ReadElement(ini, "Scrollbar", "Image", 23, kSkinScrollbar);
  ReadElement(ini, "HorzScrollThumb", "Image", 3, kSkinHorzThumb);
  ReadElement(ini, "VertScrollThumb", "Image", 3, kSkinVertThumb);
  ReadElement(ini, "HorzScroll", "Image", 4, kSkinHorzTrack);
  ReadElement(ini, "VertScroll", "Image", 4, kSkinVertTrack);
  ReadElement(ini, "Buttons", "CheckButton", 4, kSkinCheckButton);
  ReadElement(ini, "Buttons", "RadioButton", 4, kSkinRadioButton);
  ReadColours(ini);
  switch (status) {
    case plat::IniFile::Status::kOk:
      CheckBitmaps();
      break;
    case plat::IniFile::Status::kMissing:
      m_problem = IsPlainName(name) ? "the skin file is missing" : "the skin name is not a folder name";
      break;
    case plat::IniFile::Status::kTooLarge:
      m_problem = "the skin file is too large";
      break;
    case plat::IniFile::Status::kDamaged:
      m_problem = "the skin file is damaged at line " + std::to_string(ini.GetErrorLine());
      break;
  }
  // The empty text is the only mark of success, so any new failure path must set m_problem.
  m_usable = m_problem.empty();
}

ClfSkinLAF::~ClfSkinLAF() = default;

void ClfSkinLAF::ReadElement(const plat::IniFile& ini, const char* section, const char* key, int defaultCells,
                             int id) {
  auto element = std::make_unique<ClfSkinElement>();
  std::string value = ini.GetString(section, key, "", kPathCapacity);
  // An element without a bitmap is still stored, but CheckBitmaps and DrawElement pass over it.
  element->named = !value.empty();
  std::replace(value.begin(), value.end(), '\\', '/');
  // The value is relative to the skins folder, not to the skin's own, so it has to include that
  // folder, as in "blue/button.bmp".
  const CtbString path(m_skinsFolder.ToStdString() + value);
  element->top = ini.GetInt(section, "TopHeight", 0);
  element->bottom = ini.GetInt(section, "BottomHeight", 0);
  element->left = ini.GetInt(section, "LeftWidth", 0);
  element->right = ini.GetInt(section, "RightWidth", 0);
  element->tile = ini.GetInt(section, "Tile", 0);
  element->showDot = ini.GetInt(section, "ShowDot", 0) != 0;
  element->transparent = ini.GetInt(section, "Trans", 0) != 0;
  int cells = defaultCells;
  const std::string keyName = key;
  // EnhancedMode turns the default of 4 into 5. CheckCell answers 0 to 3 only, so the fifth cell
  // matters just for dividing the picture's width. A FrameCount of at least 1 overrides both
  // numbers.
  if ((keyName == "CheckButton" || keyName == "RadioButton") && ini.GetInt(section, "EnhancedMode", 0) != 0) ++cells;
  // A count below one would divide by zero or give negative cells: the default stays.
  const int frameCount = ini.GetInt(section, "FrameCount", -1);
  if (frameCount >= 1) cells = frameCount;
  element->cells = cells;
  if (element->transparent) element->info = std::make_unique<CtbBitmapInfo>(id, path, kMagenta, cells, 0);
  else element->info = std::make_unique<CtbBitmapInfo>(id, path, cells, 0);
  m_elements[id] = std::move(element);
}

void ClfSkinLAF::ReadColours(const plat::IniFile& ini) {
  static const struct {
    const char* key;
    int index;
  } kColours[] = {{"Hilight", 3},       {"HilightText", 4},   {"ButtonFace", 12},
                  {"ButtonText", 14},   {"GrayText", 15},     {"ButtonLight", 17},
                  {"ButtonHilight", 18}, {"ButtonShadow", 19}, {"ButtonDkShadow", 20}};
  for (const auto& colour : kColours) {
    // A missing key reads as black, so m_colors ends up with all nine indices. A number above 255
    // wraps: 300 becomes 44.
    const std::string text = ini.GetString("Colours", colour.key, "0 0 0", kColourCapacity);
    unsigned values[3] = {0, 0, 0};
    // Numbers missing from the text stay 0; each keeps its low byte.
    std::sscanf(text.c_str(), "%u %u %u", &values[0], &values[1], &values[2]);
    m_colors[colour.index] = CtbColor(static_cast<uint8_t>(values[0] & 0xFF), static_cast<uint8_t>(values[1] & 0xFF),
                                      static_cast<uint8_t>(values[2] & 0xFF));
  }
}

void ClfSkinLAF::CheckBitmaps() {
  bool anyNamed = false;
  for (const auto& [id, element] : m_elements) {
    // An element may be left out of a skin without harm to the rest; one that is named has to load
    // and fit. The first failure ends the check, so the problem text tells of one element only.
    if (!element->named) continue;
    anyNamed = true;
    const CtbBitmapList* bitmap = GetBitmap(element->info.get());
    const CtbImageT<CtbColor>* image = bitmap ? bitmap->GetImage() : nullptr;
    const std::string which = "the bitmap of element " + std::to_string(id);
    if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0) {
      m_problem = which + " does not load";
      return;
    }
    // The division rounds down. A strip of 22 pixels for 23 cells gives 0 and is refused; one of
    // 100 pixels gives cells of 4, and its last 8 columns are not drawn.
    const int cellWidth = image->GetWidth() / element->cells;
    if (cellWidth < 1) {
      m_problem = which + " is smaller than its cells";
      return;
    }
    if (!MarginsFit(element->left, element->top, element->right, element->bottom, cellWidth, image->GetHeight())) {
      m_problem = which + " is smaller than its margins";
      return;
    }
  }
  // Without this test a skin file with no bitmap keys would count as usable and draw no elements
  // at all.
  if (!anyNamed) m_problem = "the skin names no bitmap";
}

const ClfSkinElement* ClfSkinLAF::GetElement(int id) const {
  auto found = m_elements.find(id);
  return found == m_elements.end() ? nullptr : found->second.get();
}

// ---- Cells.

int ClfSkinLAF::ThumbCell(int state) {
  // Pressed is tested before hot, so a thumb with both bits shows cell 1. There is no disabled
  // cell; DrawScrollThumb returns before asking for one.
  if (state & kStatePressed) return 1;
  if (state & kStateHot) return 2;
  return 0;
}

int ClfSkinLAF::ArrowCell(int state) {
  // Each arrow has its cells in the order normal, pressed, disabled, hot. Disabled is tested
  // first, so a disabled arrow under the mouse still gives 2.
  if (!Enabled(state)) return 2;
  if (state & kStatePressed) return 1;
  if (state & kStateHot) return 3;
  return 0;
}

// Gives 0 for enabled, 1 for enabled and checked, 2 for disabled, 3 for disabled and checked. Hot
// and pressed do not change the box.
int ClfSkinLAF::CheckCell(int state) { return (Enabled(state) ? 0 : 2) + ((state & kStateChecked) ? 1 : 0); }

// ---- Nine-grid drawing.

const CtbImageT<CtbColor>* ClfSkinLAF::MaskOf(int id, const CtbBitmap& bitmap) {
  auto found = m_masks.find(id);
  // The mask is built once per element and used again while the bitmap still has the same data;
  // other data leads to a new mask.
  if (found != m_masks.end() && found->second.source.GetData() == bitmap.GetData()) return found->second.image.get();
  const CtbImageT<CtbColor>* picture = bitmap.GetImage();
  if (!picture) return nullptr;
  auto mask = std::make_unique<CtbImageT<CtbColor>>(picture->GetWidth(), picture->GetHeight());
  // If the mask did not get the size asked for, the loop below would write outside its rows.
  if (mask->GetWidth() != picture->GetWidth() || mask->GetHeight() != picture->GetHeight()) return nullptr;
  const CtbColor white(255, 255, 255), black(0, 0, 0);
  for (int y = 0; y < picture->GetHeight(); ++y) {
    const CtbColor* in = picture->Row(y);
    CtbColor* out = mask->Row(y);
    for (int x = 0; x < picture->GetWidth(); ++x) out[x] = in[x] == kMagenta ? white : black;
  }
  Mask& entry = m_masks[id];
  entry.source = bitmap;
  entry.image = std::move(mask);
  return entry.image.get();
}

void ClfSkinLAF::Copy(Ctb2DDraw& draw, const CtbRect& destination, const CtbRect& source, const CtbImage* image,
                      const CtbImage* mask) {
  // Empty and inverted rectangles are normal here: DrawElement passes them when a cell has no
  // middle or the target is narrower than its margins.
  if (destination.Width() <= 0 || destination.Height() <= 0 || source.Width() <= 0 || source.Height() <= 0) return;
  if (!mask) {
    draw.BlitRect(destination, source, image, Ctb2DDraw::kBlitCopy);
    return;
  }
  // The picture's own pixels where the mask is black, what lay below where it is white.
  draw.BlitRect(destination, source, image, Ctb2DDraw::kBlitXor);
  // For a picture byte 0xF0 over 0x0F the first step leaves 0xFF. A black mask makes that 0x00 and
  // the last step gives 0xF0, the picture; a white mask keeps 0xFF and the last step gives back
  // 0x0F. All three steps therefore need the same rectangles.
  draw.BlitRect(destination, source, mask, Ctb2DDraw::kBlitAnd);
  draw.BlitRect(destination, source, image, Ctb2DDraw::kBlitXor);
}

void ClfSkinLAF::DrawElement(Ctb2DDraw& draw, int id, int cell, int x, int y, int width, int height) {
  auto found = m_elements.find(id);
  if (found == m_elements.end() || !found->second->named) return;
  const ClfSkinElement& e = *found->second;
  CtbBitmapList* bitmap = GetBitmap(e.info.get());
  const CtbImageT<CtbColor>* image = bitmap ? bitmap->GetImage() : nullptr;
  if (!image) return;
  const int cellWidth = image->GetWidth() / e.cells, cellHeight = image->GetHeight();
  // A state whose cell the skin does not have draws nothing: with a FrameCount of 3, a hot button,
  // cell 3, gets no background.
  if (cellWidth <= 0 || cellHeight <= 0 || cell < 0 || cell >= e.cells) return;
  const CtbImageT<CtbColor>* mask = e.transparent ? MaskOf(id, *bitmap) : nullptr;
  const CtbRect s(cell * cellWidth, 0, (cell + 1) * cellWidth, cellHeight);
  // The scroll bar cells from 16 on are the dots on the thumb. They are drawn at their own size
  // without margins, and DrawScrollThumb passes 0 for width and height, so this has to come before
  // the size test.
  if (id == kSkinScrollbar && cell >= 16) {
    Copy(draw, CtbRect(x, y, x + cellWidth, y + cellHeight), s, image, mask);
    return;
  }
  if (width <= 0 || height <= 0) return;
  const int l = e.left, t = e.top, r = e.right, b = e.bottom;
  // Tested again because the picture is fetched on each call, and the source middle below must not
  // come out inverted.
  if (!MarginsFit(l, t, r, b, cellWidth, cellHeight)) return;
  const CtbRect d(x, y, x + width, y + height);
  // The middle of the target, with the cell's middle in the next line. With margins of 4, a 20 by
  // 20 cell drawn to 100 by 20 at the origin has its middle, 4 to 16 across, spread over 4 to 96.
  const CtbRect in(d.left + l, d.top + t, d.right - r, d.bottom - b);
  const CtbRect si(s.left + l, s.top + t, s.right - r, s.bottom - b);
  auto unscaled = [&](const CtbRect& source, int atX, int atY) {
    Copy(draw, CtbRect(atX, atY, atX + source.Width(), atY + source.Height()), source, image, mask);
  };
  // The corners keep their size, so they do not distort; the strips between them are stretched
  // along one axis, even when the middle is tiled.
  if (t > 0) {
    if (l > 0) unscaled(CtbRect(s.left, 0, si.left, t), d.left, d.top);
    if (r > 0) unscaled(CtbRect(si.right, 0, s.right, t), in.right, d.top);
    Copy(draw, CtbRect(in.left, d.top, in.right, in.top), CtbRect(si.left, 0, si.right, t), image, mask);
  }
  if (b > 0) {
    if (l > 0) unscaled(CtbRect(s.left, si.bottom, si.left, s.bottom), d.left, in.bottom);
    if (r > 0) unscaled(CtbRect(si.right, si.bottom, s.right, s.bottom), in.right, in.bottom);
    Copy(draw, CtbRect(in.left, in.bottom, in.right, d.bottom), CtbRect(si.left, si.bottom, si.right, s.bottom), image,
         mask);
  }
  if (l > 0) Copy(draw, CtbRect(d.left, in.top, in.left, in.bottom), CtbRect(s.left, si.top, si.left, si.bottom), image, mask);
  if (r > 0) Copy(draw, CtbRect(in.right, in.top, d.right, in.bottom), CtbRect(si.right, si.top, s.right, si.bottom), image, mask);
  if (!e.tile) {
    Copy(draw, in, si, image, mask);
    return;
  }
  // A cell whose margins leave no middle would give a tile step of 0, and the loops below would
  // not end.
  if (si.Width() <= 0 || si.Height() <= 0 || in.Width() <= 0 || in.Height() <= 0) return;
  const CtbRegion saved = draw.GetClipRegion();
  CtbRegion clip(in, CtbRegion::kRectangle);
  // An empty saved region means that no clipping was set, so intersecting with it would wrongly
  // leave nothing to draw.
  if (!saved.IsEmpty()) clip = clip.Intersect(saved);
  // An empty clip would lift clipping altogether: nothing of the middle is visible anyway.
  if (clip.IsEmpty()) return;
  draw.SetClipRegion(clip);
  // Tiles start at the top left and may run past the middle, where the clip cuts them: a width of
  // 50 with tiles of 20 takes three, the last cut to 10.
  for (int j = 0; j * si.Height() < in.Height(); ++j) {
    for (int i = 0; i * si.Width() < in.Width(); ++i) unscaled(si, in.left + i * si.Width(), in.top + j * si.Height());
  }
  draw.SetClipRegion(saved);
}

// ---- Slots.

bool ClfSkinLAF::GetOwnColor(int index, CtbColor& color) const {
  // These two are not read from the skin; both are a lightened colour 17, the skin's ButtonLight.
  if (index == 25 || index == 26) {
    auto light = m_colors.find(17);
    if (light == m_colors.end()) return false;
    color = Lighten(light->second);
    return true;
  }
  auto found = m_colors.find(index);
  if (found == m_colors.end()) return false;
  color = found->second;
  return true;
}

int ClfSkinLAF::GetFrameWidth(int state) { return (state & kStateFlat) ? 1 : 2; }

int ClfSkinLAF::DrawFrame(Ctb2DDraw& draw, int x, int y, int width, int height, int state) {
  if (state & kStateFlat) return ClfLookAndFeel::DrawFrame(draw, x, y, width, height, state);
  // Both bevels use the same four colours with the pairs swapped, and sunken wins when both bits
  // are set. With neither bit nothing is drawn, but the width returned is still 2, in step with
  // GetFrameWidth.
  if (state & kStateSunken) DrawBevel(draw, x, y, width, height, 17, 18, 19, 20);
  else if (state & kStateRaised) DrawBevel(draw, x, y, width, height, 19, 20, 17, 18);
  return 2;
}

CtbRect ClfSkinLAF::DrawTreeGlyph(Ctb2DDraw&, int, int, int, int, bool) { return CtbRect(); }
void ClfSkinLAF::DrawTreeConnector(Ctb2DDraw&, int, int, int, int, bool) {}
void ClfSkinLAF::DrawGroupBox(Ctb2DDraw&, const CtbRect&, int, const CtbRect&, int) {}

void ClfSkinLAF::DrawButton(Ctb2DDraw& draw, const CtbRect& rect, const CtbString& text, int state, int kind,
                            const CtbBitmapInfo* info, int alignment, int margin, bool flat) {
  const bool enabled = Enabled(state);
  if (kind == kButtonCheck || kind == kButtonRadio) {
    // Centres the 13-pixel box in the row: in a height of 21 it starts 4 below the top.
    const int top = rect.top + (rect.Height() - 13) / 2;
    DrawElement(draw, kind == kButtonCheck ? kSkinCheckButton : kSkinRadioButton, CheckCell(state), rect.left, top, 13,
                13);
    draw.SetTextColor(GetLookColor(enabled ? 14 : 15));
    DrawImageAndText(draw, kAlignLeft, rect.left + 17, rect.top, rect.Width(), rect.Height(), 0, info, text);
    return;
  }
  int cell = 0;
  // Disabled outranks pressed and checked, which outrank hot; the cells are in the same order as
  // in ArrowCell.
  if (!enabled) cell = 2;
  else if (state & (kStatePressed | kStateChecked)) cell = 1;
  else if (state & kStateHot) cell = 3;
  // A flat button has no background at rest. Hot, pressed, checked or disabled, it is drawn like
  // any other.
  if (!(flat && cell == 0)) DrawElement(draw, kSkinButton, cell, rect.left, rect.top, rect.Width(), rect.Height());
  // Colour 14 is the skin's ButtonText and 15 its GrayText.
  draw.SetTextColor(GetLookColor(enabled ? 14 : 15));
  DrawImageAndText(draw, alignment, rect.left, rect.top, rect.Width(), rect.Height(), margin, info, text);
}

void ClfSkinLAF::DrawScrollBarBackground(Ctb2DDraw&, int, int, int, int, int, const CtwSliderInfo&) {}

void ClfSkinLAF::DrawScrollArrow(Ctb2DDraw& draw, const CtbRect& rect, int direction, int state) {
  // The strip holds four cells per direction: 0 to 3 for the default, 4 to 7 right, 8 to 11 up, 12
  // to 15 down. A hot down arrow is 12 + 3 = 15, just below the dots at 16.
  int base = 0;
  switch (direction) {
    case kArrowUp: base = 8; break;
    case kArrowRight: base = 4; break;
    case kArrowDown: base = 12; break;
    default: break;
  }
  DrawElement(draw, kSkinScrollbar, base + ArrowCell(state), rect.left, rect.top, rect.Width(), rect.Height());
}

void ClfSkinLAF::DrawScrollTrack(Ctb2DDraw& draw, const CtbRect& first, const CtbRect& second, int state,
                                 const CtwSliderInfo& bar, bool secondPressed) {
  if (!Enabled(state)) return;
  const int id = bar.orientation == 1 ? kSkinHorzTrack : kSkinVertTrack;
  // Only the second piece can change to cell 1; the first is drawn with cell 0 whatever is
  // pressed.
  DrawElement(draw, id, 0, first.left, first.top, first.Width(), first.Height());
  DrawElement(draw, id, secondPressed ? 1 : 0, second.left, second.top, second.Width(), second.Height());
}

void ClfSkinLAF::DrawScrollThumb(Ctb2DDraw& draw, int x, int y, int width, int height, int state,
                                 const CtwSliderInfo& bar) {
  if (!Enabled(state)) return;
  const bool horizontal = bar.orientation == 1;
  const int id = horizontal ? kSkinHorzThumb : kSkinVertThumb;
  DrawElement(draw, id, ThumbCell(state), x, y, width, height);
  const ClfSkinElement* element = GetElement(id);
  if (!element || !element->showDot) return;
  const int gx = (width - 17) / 2, gy = (height - 17) / 2;
  // Only the axis the bar runs along decides whether the dots fit. A length of 40 puts them 11 in;
  // 16 still passes, as -1 / 2 rounds to 0, and 15 gives -1 and leaves them out.
  if ((horizontal ? gx : gy) < 0) return;
  // Cells 16 to 18 are the horizontal dots and 19 to 21 the vertical ones, so a hot vertical thumb
  // takes 19 + 2 = 21.
  DrawElement(draw, kSkinScrollbar, (horizontal ? 16 : 19) + ThumbCell(state), x + gx, y + gy, 0, 0);
}

void ClfSkinLAF::DrawSliderChannel(Ctb2DDraw& draw, int x, int y, int width, int height, int,
                                   const CtwSliderInfo& slider) {
  const int m = slider.margin;
  if (slider.orientation == 1) {
    // The channel is 7 pixels thick and centred between the margins: a height of 31 with a margin
    // of 2 puts it 2 + (31 - 4 - 7) / 2 = 12 below y. It borrows cell 1 of the scroll track.
    DrawElement(draw, kSkinHorzTrack, 1, x + m, y + m + (height - 2 * m - 7) / 2, width - 2 * m, 7);
  } else {
    DrawElement(draw, kSkinVertTrack, 1, x + m + (width - 2 * m - 7) / 2, y + m, 7, height - 2 * m);
  }
}

void ClfSkinLAF::DrawSliderThumb(Ctb2DDraw& draw, int x, int y, int width, int height, int state,
                                 const CtwSliderInfo& slider) {
  // A disabled slider keeps its thumb, unlike a scroll bar, since the state is not tested here.
  DrawElement(draw, slider.orientation == 1 ? kSkinHorzThumb : kSkinVertThumb, ThumbCell(state), x, y, width, height);
}

void ClfSkinLAF::DrawTab(Ctb2DDraw& draw, const CtbRect& rect, int state, const CtbString& text,
                         const CtbBitmapInfo* info, int alignment, int margin, int) {
  const bool enabled = Enabled(state);
  int cell = 0;
  if (!enabled) cell = 2;
  else if (state & (kStatePressed | kStateSelected)) cell = 1;
  else if (state & kStateHot) cell = 3;
  DrawElement(draw, kSkinTab, cell, rect.left, rect.top, rect.Width(), rect.Height());
  draw.SetTextColor(GetLookColor(enabled ? 14 : 15));
  DrawImageAndText(draw, alignment, rect.left, rect.top, rect.Width(), rect.Height(), margin, info, text);
}

void ClfSkinLAF::DrawTabPane(Ctb2DDraw&, const CtbRect&, int, int, int, int) {}

void ClfSkinLAF::DrawTabPageBackground(Ctb2DDraw& draw, const CtbRect& rect) {
  // The border is read from the "Tabs" section and so has the same margins as the tabs. A skin
  // without a Border key draws nothing here.
  DrawElement(draw, kSkinTabBorder, 0, rect.left, rect.top, rect.Width(), rect.Height());
}

int ClfSkinLAF::GetTabExtraSize() { return 0; }
void ClfSkinLAF::DrawDivider(Ctb2DDraw&, int, int, int, int, int) {}
void ClfSkinLAF::DrawComboButton(Ctb2DDraw&, const CtbRect&, const CtbBitmapInfo*, int) {}
void ClfSkinLAF::DrawComboBackground(Ctb2DDraw&, const CtbRect&, int, int) {}
void ClfSkinLAF::DrawListHook2(Ctb2DDraw&, int, int, int) {}
void ClfSkinLAF::DrawListHook3(Ctb2DDraw&, int, int, int) {}
void ClfSkinLAF::DrawListHook4(Ctb2DDraw&, int, int, int) {}
// The rectangle is emptied although no hook is drawn, so the caller does not go on with an old
// value.
void ClfSkinLAF::GetListHookRect(CtbRect& rect, Ctb2DDraw&, int, int, int) { rect = CtbRect(); }
void ClfSkinLAF::GetListHookRect2(CtbRect& rect, Ctb2DDraw&, int, int, int) { rect = CtbRect(); }
void ClfSkinLAF::GetListHookRect3(CtbRect& rect, Ctb2DDraw&, int, int, int) { rect = CtbRect(); }
void ClfSkinLAF::DrawBevelLineColours(Ctb2DDraw&, int, int, int, int, const CtbColor&, const CtbColor&,
                                      const CtbColor&) {}
void ClfSkinLAF::DrawFocusRect(Ctb2DDraw&, int, int, int, int) {}
