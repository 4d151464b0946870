#include "app/CbrevRenderReceiver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/CbrevDoc.h"
#include "database/CtbDatabase.h"
#include "database/CtbQuiltorRenderParams.h"
#include "kernel/CtbProgressKernel.h"
#include "mosaic/CmosRenderNotifiers.h"
#include "stitch/AutomaticCrop.h"
#include "stitch/CqlRenderingData.h"

int g_renderDestination = CbrevRenderReceiver::kNoDestination;

namespace {
// The notice type of a rendered image.
constexpr int kImageRendered = 1;
// Rows of a final render copied between two progress checks.
constexpr int kCopyBandRows = 64;

// The part of `colour` under `cover`, as Crop gives it, copied in bands of rows with a progress check
// after each: a print's copy takes seconds, through which the page showing the render keeps its
// window served. Null when the image cannot be made, or when the render is stopped meanwhile
// (`stopped`).
std::unique_ptr<CtbImageT<CtbColor>> CropWithChecks(const CtbImageT<CtbColor>& colour, const CtbRect& cover,
                                                    CtbProgressKernel& progress, bool& stopped) {
  stopped = false;
  auto part = std::make_unique<CtbImageT<CtbColor>>(cover.Width(), cover.Height());
  if (part->IsEmpty()) return nullptr;
  for (int top = 0; top < cover.Height(); top += kCopyBandRows) {
    const int end = std::min(cover.Height(), top + kCopyBandRows);
    for (int y = top; y < end; ++y)
      std::memcpy(part->Row(y), colour.Row(cover.top + y) + cover.left, sizeof(CtbColor) * size_t(cover.Width()));
    if (!progress.ContinueProcess()) {
      stopped = true;
      return nullptr;
    }
  }
  return part;
}

// The framing of the covered pixels `cover` of an image placed at `place`.
CbrevFraming FramingOf(const CtbRect& cover, const CmosPanoramaPlace& place, bool rotate, bool flip) {
  CbrevFraming framing;
  framing.chosen = true;
  framing.left = place.left + cover.left * place.stepAcross;
  framing.right = place.left + (cover.right - 1) * place.stepAcross;
  framing.top = place.top + cover.top * place.stepDown;
  framing.bottom = place.top + (cover.bottom - 1) * place.stepDown;
  framing.rotate = rotate;
  framing.flip = flip;
  return framing;
}

// The pixels of a width x height image placed at `place` that show points of the framing (of a
// panorama flipped as `flip` says): those between its first and last points, so that a render at
// another size takes no pixel beyond the covered ones the framing was chosen on.
CtbRect FramedPixels(const CbrevFraming& framing, bool flip, const CmosPanoramaPlace& place, int width, int height) {
  double left = framing.left, right = framing.right, top = framing.top, bottom = framing.bottom;
  if (flip != framing.flip) {
    left = -framing.right;
    right = -framing.left;
    top = -framing.bottom;
    bottom = -framing.top;
  }
  // The same size gives back the same pixels in spite of the arithmetic's last bits.
  constexpr double kRounding = 1e-6;
  const auto first = [](double at, double origin, double step, int size) {
    return int(std::clamp(std::ceil((at - origin) / step - kRounding), 0.0, double(size)));
  };
  const auto end = [](double at, double origin, double step, int size) {
    return int(std::clamp(std::floor((at - origin) / step + kRounding) + 1, 0.0, double(size)));
  };
  return CtbRect(first(left, place.left, place.stepAcross, width), first(top, place.top, place.stepDown, height),
                 end(right, place.left, place.stepAcross, width), end(bottom, place.top, place.stepDown, height));
}

// `rect` with each side that holds an uncovered pixel moved in, a pixel at a time, until none does:
// where a render at another size finds the edge of the covered area a pixel nearer. Empty when
// nothing is left, or when an uncovered pixel lies inside.
CtbRect TrimToCovered(const CtbCropMask& mask, CtbRect rect) {
  const auto rowCovered = [&](int y) {
    const CtbGrayT<unsigned char>* row = mask.Row(y);
    for (int x = rect.left; x < rect.right; ++x)
      if (row[x] == 0) return false;
    return true;
  };
  const auto columnCovered = [&](int x) {
    for (int y = rect.top; y < rect.bottom; ++y)
      if (mask.Row(y)[x] == 0) return false;
    return true;
  };
  while (rect.Width() > 0 && rect.Height() > 0) {
    const bool top = !rowCovered(rect.top), bottom = !rowCovered(rect.bottom - 1);
    const bool left = !columnCovered(rect.left), right = !columnCovered(rect.right - 1);
    if (!top && !bottom && !left && !right) break;
    rect.top += top;
    rect.bottom -= bottom;
    rect.left += left;
    rect.right -= right;
  }
  if (rect.Width() <= 0 || rect.Height() <= 0 || !IsRectValid(mask, rect)) return CtbRect();
  return rect;
}
}  // namespace

CbrevRenderReceiver::CbrevRenderReceiver(CbrevDoc& doc, int destination, bool subscribe)
    : m_doc(doc), m_destination(destination) {
  if (subscribe) Subscribe(kCmosRenderedDomain, kImageRendered);
}

CbrevRenderReceiver::~CbrevRenderReceiver() = default;

void CbrevRenderReceiver::Listen(bool on) {
  if (on == IsSubscribed(kCmosRenderedDomain, kImageRendered)) return;
  if (on)
    Subscribe(kCmosRenderedDomain, kImageRendered);
  else
    Unsubscribe(kCmosRenderedDomain, kImageRendered);
}

void CbrevRenderReceiver::Notify(CtbNotifier* notifier) {
  if (!notifier || notifier->domain != kCmosRenderedDomain || g_renderDestination != m_destination || notifier->type != kImageRendered) return;
  auto* rendered = dynamic_cast<CmosImageRenderedNotifier*>(notifier);
  if (!rendered || !rendered->image || rendered->image->GetPixelType() != kPixelColor) return;
  Receive(*rendered->image, rendered->maskImage, rendered->place);
}

CtbRect CbrevRenderReceiver::ChooseCrop(const CtbCropMask& mask, const CmosPanoramaPlace& place) {
  const CbrevFraming& framing = m_doc.framing;
  if (m_destination == kFinal && place.known && framing.chosen && framing.rotate == m_doc.rotate) {
    const CtbRect framed = TrimToCovered(
        mask, FramedPixels(framing, m_doc.flip, place, mask.GetWidth(), mask.GetHeight()));
    if (framed.Width() > 0 && framed.Height() > 0) return framed;
  }
  // Chosen here, the crop is the one every later render of the stitch keeps.
  const CtbRect cover = FindCropRectangle(mask, CtbPoint(-1, -1));
  if (place.known && cover.Width() > 0 && cover.Height() > 0)
    m_doc.framing = FramingOf(cover, place, m_doc.rotate, m_doc.flip);
  return cover;
}

void CbrevRenderReceiver::Receive(const CtbImage& rendered, const CtbImage* mask, const CmosPanoramaPlace& place) {
  const auto& colour = static_cast<const CtbImageT<CtbColor>&>(rendered);
  // The render holds its output and mask locked in the cache: only the photos and what was made of
  // them go.
  if (m_destination == kFinal && m_releasePhotos) m_doc.GetKernel().FlushImageCache();
  m_renderedWidth = colour.GetWidth();
  m_renderedHeight = colour.GetHeight();
  std::unique_ptr<CtbImageT<CtbColor>> image;
  m_missingWidth = 0;
  // A preview starts the stitch's outputs: its crop (or none) is the one they keep.
  if (m_destination == kPreview) m_doc.framing = CbrevFraming();
  // A mask that covers nothing gives no rectangle to crop to, nor a height to scale from.
  bool nothingCovered = false;
  if (m_doc.autoCrop && mask && mask->GetPixelType() == kPixelGray8) {
    const CtbRect cover = ChooseCrop(static_cast<const CtbCropMask&>(*mask), place);
    if (cover.Width() > 0 && cover.Height() > 0) {
      if (m_destination == kFinal) {
        bool stopped = false;
        image = CropWithChecks(colour, cover, m_doc.GetKernel(), stopped);
        if (stopped) {
          m_image.reset();
          return;
        }
      } else {
        image.reset(colour.Crop(cover.left, cover.top, cover.Width(), cover.Height()));
      }
      if (image && image->IsEmpty()) image.reset();
    } else {
      nothingCovered = true;
    }
  }
  const bool cropped = image != nullptr;
  if (m_destination == kPreview) {
    // The forecast of the output size follows the latest preview: an uncropped one leaves no crop.
    m_doc.cropFractionX = cropped ? double(image->GetWidth()) / m_renderedWidth : 1.0;
    m_doc.cropFractionY = cropped ? double(image->GetHeight()) / m_renderedHeight : 1.0;
  }
  if (cropped)
    m_missingWidth = m_renderedWidth - image->GetWidth();
  else
    image.reset(colour.Clone());
  if (!image || image->IsEmpty()) {
    m_image.reset();
    return;
  }

  const int renderHeight = m_doc.GetRenderHeight();
  if (m_destination == kPreview && !nothingCovered && renderHeight > 0) {
    // The preview is always the render height tall.
    const double ratio = double(image->GetHeight()) / renderHeight;
    if (ratio != 1.0) {
      const int w = int(image->GetWidth() / ratio), h = int(image->GetHeight() / ratio);
      if (w > 0 && h > 0) {
        std::unique_ptr<CtbImageT<CtbColor>> scaled(image->Resample(w, h));
        if (scaled) image = std::move(scaled);
      }
      m_missingWidth = int(m_missingWidth / ratio);
    }
  }

  // Sharpened in place at the level the render record asks for (0 leaves it as it is).
  CqlRenderingData sharpen;
  sharpen.outputImage = image.get();
  sharpen.ownsOutputImage = false;
  sharpen.sharpenLevel = m_doc.GetKernel().GetDatabase()->GetRenderParams().sharpenLevel;
  m_doc.GetKernel().ApplySharpen(sharpen, nullptr);
  sharpen.outputImage = nullptr;

  if (m_destination == kFinal && m_doc.renderResolution == CbrevDoc::kWebResolution)
    m_doc.movieMargin = m_missingWidth;
  m_image = std::move(image);
}
