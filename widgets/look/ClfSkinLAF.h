#pragma once
// The skin look: buttons, check boxes, radio buttons, scroll bars, sliders and tabs drawn from
// the bitmaps of a skin, nine of the colours taken from it; everything else as the shared look.
//
// A skin is a folder of the skins folder holding an INI file of its own name with the extension
// ".uis" (skins folder / name / name.uis). Its sections name, per widget part, a bitmap (a path
// relative to the skins folder) of equal cells side by side, the margins that keep the bitmap's
// border unscaled when it is stretched over any size (nine-grid scaling), whether the middle is
// tiled instead of stretched, whether magenta pixels are transparent, and the cell count. The skin
// is read once, when the look is made.
//
// A skin is outside input. The look reads it defensively: a file that is missing, too large or
// damaged, or a named bitmap that does not load or cannot hold its cells and margins, makes the
// skin unusable (IsUsable), and the look handler then keeps the classic look. A "FrameCount"
// below 1 is ignored, and cells outside a bitmap draw nothing.
#include <map>
#include <memory>
#include <string>

#include "core/CtbString.h"
#include "ui/CtbBitmap.h"
#include "ui/ClfLookAndFeel.h"

class CtbBitmapInfo;

namespace plat {
class IniFile;
}

// Element ids of a skin, by part.
enum ClfSkinElementId : int {
  kSkinButton = 1000000,
  kSkinTab = 1000001,
  kSkinTabBorder = 1000002,
  kSkinScrollbar = 1000003,
  kSkinHorzThumb = 1000004,
  kSkinVertThumb = 1000005,
  kSkinHorzTrack = 1000006,
  kSkinVertTrack = 1000007,
  kSkinCheckButton = 1000008,
  kSkinRadioButton = 1000009,
};

struct ClfSkinElement {
  ClfSkinElement();
  ~ClfSkinElement();
  std::unique_ptr<CtbBitmapInfo> info;  // id = element id; the bitmap file and its cell count
  int left = 0;                         // margins kept unscaled, in pixels
  int top = 0;
  int right = 0;
  int bottom = 0;
  int tile = 0;  // non-zero: the middle is tiled, else stretched
  bool showDot = false;
  bool transparent = false;  // magenta pixels are not drawn
  int cells = 1;
  bool named = false;  // the skin names a bitmap for it
};

class ClfSkinLAF : public ClfLookAndFeel {
 public:
  // Reads the skin of that name from the skins folder.
  explicit ClfSkinLAF(const char* skinName);
  ~ClfSkinLAF() override;

  // The folder holding the skins, ending with a separator: $VELQUIN_SKINS_DIR, else the "skins"
  // folder of the user's settings folder, unless set.
  static CtbString GetSkinsFolder();
  static void SetSkinsFolder(const CtbString& folder);

  // Whether the skin was read whole and every bitmap it names loads and holds its cells.
  bool IsUsable() const { return m_usable; }
  // Why it is not usable ("" when it is).
  const std::string& GetProblem() const { return m_problem; }
  const CtbString& GetSkinFilePath() const { return m_skinFilePath; }
  const ClfSkinElement* GetElement(int id) const;

  bool GetOwnColor(int index, CtbColor& color) const override;
  int GetFrameWidth(int state) override;
  int DrawFrame(Ctb2DDraw& draw, int x, int y, int width, int height, int state) override;
  CtbRect DrawTreeGlyph(Ctb2DDraw& draw, int x, int y, int width, int height, bool collapsed) override;
  void DrawTreeConnector(Ctb2DDraw& draw, int x, int y, int width, int height, bool downThenRight) override;
  void DrawGroupBox(Ctb2DDraw& draw, const CtbRect& frame, int unused, const CtbRect& caption, int unused2) override;
  void DrawButton(Ctb2DDraw& draw, const CtbRect& rect, const CtbString& text, int state, int kind,
                  const CtbBitmapInfo* info, int alignment, int margin, bool flat) override;
  void DrawScrollBarBackground(Ctb2DDraw& draw, int x, int y, int width, int height, int state,
                               const CtwSliderInfo& bar) override;
  void DrawScrollArrow(Ctb2DDraw& draw, const CtbRect& rect, int direction, int state) override;
  void DrawScrollTrack(Ctb2DDraw& draw, const CtbRect& first, const CtbRect& second, int state,
                       const CtwSliderInfo& bar, bool secondPressed) override;
  void DrawScrollThumb(Ctb2DDraw& draw, int x, int y, int width, int height, int state,
                       const CtwSliderInfo& bar) override;
  void DrawSliderChannel(Ctb2DDraw& draw, int x, int y, int width, int height, int state,
                         const CtwSliderInfo& slider) override;
  void DrawSliderThumb(Ctb2DDraw& draw, int x, int y, int width, int height, int state,
                       const CtwSliderInfo& slider) override;
  void DrawTab(Ctb2DDraw& draw, const CtbRect& rect, int state, const CtbString& text, const CtbBitmapInfo* info,
               int alignment, int margin, int side) override;
  void DrawTabPane(Ctb2DDraw& draw, const CtbRect& rect, int state, int side, int tabPosition, int tabSize) override;
  void DrawTabPageBackground(Ctb2DDraw& draw, const CtbRect& rect) override;
  int GetTabExtraSize() override;
  void DrawDivider(Ctb2DDraw& draw, int x, int y, int width, int height, int orientation) override;
  void DrawComboButton(Ctb2DDraw& draw, const CtbRect& rect, const CtbBitmapInfo* picture, int state) override;
  void DrawComboBackground(Ctb2DDraw& draw, const CtbRect& rect, int part, int state) override;
  void DrawListHook2(Ctb2DDraw& draw, int a, int b, int c) override;
  void DrawListHook3(Ctb2DDraw& draw, int a, int b, int c) override;
  void DrawListHook4(Ctb2DDraw& draw, int a, int b, int c) override;
  void GetListHookRect(CtbRect& rect, Ctb2DDraw& draw, int a, int b, int c) override;
  void GetListHookRect2(CtbRect& rect, Ctb2DDraw& draw, int a, int b, int c) override;
  void GetListHookRect3(CtbRect& rect, Ctb2DDraw& draw, int a, int b, int c) override;
  void DrawBevelLineColours(Ctb2DDraw& draw, int x, int y, int length, int orientation, const CtbColor& face,
                            const CtbColor& dark, const CtbColor& light) override;
  void DrawFocusRect(Ctb2DDraw& draw, int x, int y, int width, int height) override;

  // Draws a cell of an element over a rectangle with nine-grid scaling; the grip cells (16 and
  // more) of the scroll-bar element are drawn unscaled at (x, y).
  void DrawElement(Ctb2DDraw& draw, int id, int cell, int x, int y, int width, int height);

  // Cells of a draw state: thumbs 1 pressed, 2 hot, else 0; arrows 2 disabled, 1 pressed,
  // 3 hot, else 0; check glyphs 2 when disabled, plus 1 when checked.
  static int ThumbCell(int state);
  static int ArrowCell(int state);
  static int CheckCell(int state);

 private:
  void ReadElement(const plat::IniFile& ini, const char* section, const char* key, int defaultCells, int id);
  void ReadColours(const plat::IniFile& ini);
  void CheckBitmaps();
  // The picture of an element's cached bitmap and, for a transparent element, its mask (white
  // where the picture is magenta, black elsewhere).
  const CtbImageT<CtbColor>* MaskOf(int id, const CtbBitmap& bitmap);
  void Copy(Ctb2DDraw& draw, const CtbRect& destination, const CtbRect& source, const CtbImage* image,
            const CtbImage* mask);

  std::map<int, std::unique_ptr<ClfSkinElement>> m_elements;
  std::map<int, CtbColor> m_colors;
  CtbString m_skinsFolder;
  CtbString m_skinFilePath;
  bool m_usable = false;
  std::string m_problem;
  struct Mask {
    CtbBitmap source;  // keeps the picture the mask was made from alive, so it can be compared
    std::unique_ptr<CtbImageT<CtbColor>> image;
  };
  std::map<int, Mask> m_masks;
};
