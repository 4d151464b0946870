#pragma once
// What the publish and save pages make of the panorama the document renders. The mosaic kernel
// hands the rendered image and its coverage mask out only while it announces them (domain 5000003,
// type 1); a receiver listening for one render destination copies the image while automatic
// cropping is on cropped to a rectangle its mask covers, and sharpens it at the render record's
// sharpen level.
//
// The crop is chosen once for a stitch: the preview's is the largest rectangle its mask covers, and
// becomes the document's framing (CbrevFraming), in the panorama's own coordinates; a final render
// crops to the pixels of that framing at its own size (a side moved in where its edge finds an
// uncovered pixel), so that the web picture and the print show the same part of the scene. A final
// render without a framing to keep (none chosen, or one of the panorama rotated otherwise) chooses
// the largest rectangle its own mask covers, and that is the framing from then on.
//
// For the preview (destination 1) the crop is remembered in the document's crop fractions (1 for a
// preview that arrives uncropped, so that the output-size forecast follows automatic cropping) and
// the picture is brought to the render height; for the final render (destination 2) the columns
// the crop removed become the document's movie margin at web resolution, and the crop is copied in
// bands of rows with a progress check after each (a stop answered there leaves no image). A coverage
// mask that covers nothing leaves the render whole and at its own size.
#include <memory>

#include "core/CtbNotifier.h"
#include "core/CtbRect.h"
#include "image/CtbImage.h"
#include "mosaic/CmosRenderNotifiers.h"
#include "stitch/AutomaticCrop.h"

class CbrevDoc;

// Whose render is running: 0 none, 1 the preview the publish page shows, 2 the save page's final
// render. One for the whole wizard.
extern int g_renderDestination;

class CbrevRenderReceiver : public CtbSubscriber {
 public:
  enum : int { kNoDestination = 0, kPreview = 1, kFinal = 2 };

  // Subscribed to the renderer's notices unless `subscribe` is false: then it handles only the
  // notices its owner hands to Notify.
  CbrevRenderReceiver(CbrevDoc& doc, int destination, bool subscribe = true);
  ~CbrevRenderReceiver() override;
  CbrevRenderReceiver(const CbrevRenderReceiver&) = delete;
  CbrevRenderReceiver& operator=(const CbrevRenderReceiver&) = delete;

  void Notify(CtbNotifier* notifier) override;
  // Starts or stops the subscription to the renderer's notices: a receiver made without one takes
  // renders only while it listens.
  void Listen(bool on);
  // Whether a final render lets go of the photos held in memory before its crop is copied, so that
  // the copy does not come on top of them: for the windowless command's last render and the save
  // page's print. A later use reads them from their files again.
  void SetReleasePhotosBeforeCrop(bool on) { m_releasePhotos = on; }

  bool HasImage() const { return m_image != nullptr; }
  const CtbImageT<CtbColor>* GetImage() const { return m_image.get(); }
  std::unique_ptr<CtbImageT<CtbColor>> TakeImage() { return std::move(m_image); }
  // The columns cropping took from the rendered width (at the picture's scale for a preview).
  int GetMissingWidth() const { return m_missingWidth; }
  // The size of the image as it was rendered, before the crop.
  int GetRenderedWidth() const { return m_renderedWidth; }
  int GetRenderedHeight() const { return m_renderedHeight; }

 private:
  void Receive(const CtbImage& rendered, const CtbImage* mask, const CmosPanoramaPlace& place);
  // The rectangle of the render's mask it is cropped to (empty when the mask covers nothing), the
  // document's framing kept or chosen.
  CtbRect ChooseCrop(const CtbCropMask& mask, const CmosPanoramaPlace& place);

  CbrevDoc& m_doc;
  int m_destination;
  std::unique_ptr<CtbImageT<CtbColor>> m_image;
  int m_missingWidth = 0;
  int m_renderedWidth = 0;
  int m_renderedHeight = 0;
  bool m_releasePhotos = false;
};
