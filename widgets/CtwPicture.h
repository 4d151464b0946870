#pragma once
// An image scaled to fit the widget while keeping its proportions, centred across the other
// direction, with the sunken frame hugging the image rather than the window. The bands beside the
// image are erased, the part under it is not. It never takes the focus. Bound to a value id it
// keeps the id's int (-1 while unanswered) for subclasses that choose their image by it.
#include "core/CtbRect.h"
#include "widgets/CtwWidget.h"

class CtbImage;

class CtwPicture : public CtwWidget {
 public:
  CtwPicture();
  ~CtwPicture() override;

  // Not owned; no redraw.
  void SetImage(const CtbImage* image) { m_image = image; }
  // The image set, else the hook's.
  const CtbImage* GetImage();
  int GetValue() const { return m_value; }

  // The largest rectangle of the source's proportions inside the target, centred across.
  static CtbRect FitRect(const CtbRect& source, const CtbRect& target);

  // The frame goes round the image, not the window.
  int GetFrameWidth() override { return 0; }
  int DrawFrame(Ctb2DDraw&) override { return 0; }
  void EraseBackground(const CtbRect& rect) override;
  void Draw(Ctb2DDraw& draw) override;
  void ShowValue() override;
  void OnUnanswered() override;
  bool FillValue() override { return false; }

 protected:
  // An image of a subclass's choosing when none is set.
  virtual const CtbImage* GetImageHook() { return nullptr; }

 private:
  // Where the image goes inside a rectangle, frame left out.
  CtbRect ImageRect(const CtbRect& rect, int& frame);

  int m_value = -1;
  const CtbImage* m_image = nullptr;
};
