/*
 * Paints an image at its own proportions inside the widget. ImageRect takes the frame width off a
 * rectangle and lets FitRect place the image in the rest; EraseBackground and Draw both rely on
 * it, so one fills just what the other leaves uncovered. That match needs EraseBackground to be
 * given the same rectangle Draw reads as the client area. Without an image the base class erases
 * and Draw does nothing.
 */
#include "widgets/CtwPicture.h"

#include "image/CtbImage.h"
#include "kernel/CtbDataControl.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/Ctb2DDraw.h"

namespace {
// The sunken frame style, and the state the look draws the frame round the image with.
enum : int { kSunken = 0x10, kImageFrameState = 0x20 };
}  // namespace

CtwPicture::CtwPicture() {
  SetAcceptsFocus(false);
  // ImageRect tests this style to decide whether to reserve room for the frame.
  ModifyStyle(0, kSunken);
}

CtwPicture::~CtwPicture() = default;

const CtbImage* CtwPicture::GetImage() { return m_image ? m_image : GetImageHook(); }

CtbRect CtwPicture::FitRect(const CtbRect& source, const CtbRect& target) {
  CtbRect r = target;
  // An empty source or target gives back the target unchanged, which also keeps zero heights out
  // of the divisions below.
  if (source.Width() <= 0 || source.Height() <= 0 || target.Width() <= 0 || target.Height() <= 0) return r;
  const double s = static_cast<double>(source.Width()) / source.Height();
  const double t = static_cast<double>(target.Width()) / target.Height();
  if (s > t) {
    // A 200 by 100 source in a 100 by 100 target at 0, 0 has s 2 and t 1, so h is 50, top 25 and
    // bottom 75.
    const double h = target.Width() / s;
    r.top = static_cast<int>((target.Height() - h) * 0.5 + target.top);
    r.bottom = static_cast<int>(h + r.top);
  } else if (s < t) {
    const double w = s * target.Height();
    r.left = static_cast<int>((target.Width() - w) * 0.5 + target.left);
    r.right = static_cast<int>(w + r.left);
  }
  return r;
}

// Needs an image, so both callers check GetImage first; the frame width is handed back because
// Draw needs it to grow the rectangle again.
CtbRect CtwPicture::ImageRect(const CtbRect& rect, int& frame) {
  frame = HasStyle(kSunken) ? ClfLookAndFeel::Get().GetFrameWidth(kImageFrameState) : 0;
  const CtbImage* image = GetImage();
  const CtbRect inner(rect.left + frame, rect.top + frame, rect.right - frame, rect.bottom - frame);
  return FitRect(CtbRect(0, 0, image->GetWidth(), image->GetHeight()), inner);
}

void CtwPicture::EraseBackground(const CtbRect& rect) {
  if (!GetImage()) {
    CtwWidget::EraseBackground(rect);
    return;
  }
  int frame = 0;
  const CtbRect r = ImageRect(rect, frame);
  if (r.Width() >= rect.Width() && r.Height() >= rect.Height()) return;
  const CtbColor back = m_draw.GetBackgroundColor();
  // The bands of the rectangle outside the image.
  const auto fill = [&](const CtbRect& band) {
    if (band.Width() > 0 && band.Height() > 0) m_draw.FillRectColor(band, back);
  };
  // The top and bottom bands run the full width and the side bands only span the image's height,
  // so none overlap. They include the strip under the frame, which Draw paints later.
  fill(CtbRect(rect.left, rect.top, rect.right, r.top));
  fill(CtbRect(rect.left, r.bottom, rect.right, rect.bottom));
  fill(CtbRect(rect.left, r.top, r.left, r.bottom));
  fill(CtbRect(r.right, r.top, rect.right, r.bottom));
}

void CtwPicture::Draw(Ctb2DDraw& draw) {
  const CtbImage* image = GetImage();
  if (!image) return;
  CtbRect client;
  GetClientRect(client);
  int frame = 0;
  const CtbRect r = ImageRect(client, frame);
  draw.BlitRect(r, CtbRect(0, 0, image->GetWidth(), image->GetHeight()), image, Ctb2DDraw::kBlitCopy);
  if (frame > 0) {
    ClfLookAndFeel::Get().DrawFrame(draw, r.left - frame, r.top - frame, r.Width() + 2 * frame,
                                    r.Height() + 2 * frame, kImageFrameState);
  }
}

void CtwPicture::ShowValue() {
  const CtbDataControl* c = GetDataControl();
  // A missing data control counts as unanswered and gives -1 too.
  m_value = c && !c->IsUnanswered() ? c->GetInt() : -1;
  if (GetWindow()) Redraw(nullptr);
}

void CtwPicture::OnUnanswered() {
  m_value = -1;
  if (GetWindow()) Redraw(nullptr);
}
