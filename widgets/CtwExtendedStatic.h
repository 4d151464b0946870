#pragma once
// A long text word-wrapped over lines in a sunken, read-only box with a small vertical scroll bar,
// in its own font, colours, margin and line gap. Lines break at spaces and line feeds (a carriage
// return counts as a line feed); the space at a break is not drawn; a word wider than the box
// gets a line of its own. The scroll range follows the wrapped text, and the wheel scrolls by
// lines. Every change of text, font, margin, line gap or size lays the text out again.
#include <functional>
#include <memory>
#include <vector>

#include "image/CtbPixelTypes.h"
#include "widgets/CtwStatic.h"

class CtbFont;

class CtwExtendedStatic : public CtwStaticString {
 public:
  CtwExtendedStatic();
  ~CtwExtendedStatic() override;

  // Not owned; null: the widget's standard font.
  void SetFont(CtbFont* font);
  void SetMargin(int pixels);
  void SetLineGap(int pixels);
  void SetLineHeight(int pixels);
  int GetMargin() const { return m_margin; }
  int GetLineGap() const { return m_lineGap; }
  // -1 until the first layout.
  int GetLineHeight() const { return m_lineHeight; }
  void SetTextColor(const CtbColor& color) { m_textColor = std::make_unique<CtbColor>(color); }
  void SetBackgroundColor(const CtbColor& color) { m_backColor = std::make_unique<CtbColor>(color); }
  void AppendText(const CtbString& text);
  // Measures the text again; with invalidate, redraws.
  virtual void Relayout(bool invalidate);

  // The lines of a text for a width, by a measure of a piece's width.
  static std::vector<CtbString> WrapLines(const CtbString& text, int width,
                                          const std::function<int(const CtbString&)>& measure);
  // Draws (or only measures) the text's lines from the box's top, a pitch of line height plus
  // line gap apart; answers the box width and the larger of the box height and the lines' height.
  CtbSize WrapText(Ctb2DDraw& draw, const CtbRect& box, bool paint);

  void SelectFont(Ctb2DDraw& draw) override;
  void SetName(const CtbString& name) override;
  void OnPaintPrepare() override;
  void Draw(Ctb2DDraw& draw) override;
  void OnCreate() override;
  void OnSize(int width, int height) override;
  void OnMouseWheel(CtbToolEvent& event) override;

 private:
  CtbFont* m_font = nullptr;
  std::unique_ptr<CtbColor> m_textColor;
  std::unique_ptr<CtbColor> m_backColor;
  int m_margin = 2;
  int m_lineHeight = -1;
  int m_lineGap = 2;
};
