#include "app/CbrevRenderReceiver.h"

#include <algorithm>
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
  Receive(*rendered->image, rendered->maskImage);
}

void CbrevRenderReceiver::Receive(const CtbImage& rendered, const CtbImage* mask) {
  const auto& colour = static_cast<const CtbImageT<CtbColor>&>(rendered);
  // The render holds its output and mask locked in the cache: only the photos and what was made of
  // them go.
  if (m_destination == kFinal && m_releasePhotos) m_doc.GetKernel().FlushImageCache();
  m_renderedWidth = colour.GetWidth();
  m_renderedHeight = colour.GetHeight();
  std::unique_ptr<CtbImageT<CtbColor>> image;
  m_missingWidth = 0;
  // A mask that covers nothing gives no rectangle to crop to, nor a height to scale from.
  bool nothingCovered = false;
  if (m_doc.autoCrop && mask && mask->GetPixelType() == kPixelGray8) {
    const CtbRect cover = FindCropRectangle(static_cast<const CtbCropMask&>(*mask), CtbPoint(-1, -1));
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
