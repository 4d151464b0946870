#pragma once
// What the save page does once the user has chosen, without its windows: the final render at the
// output size (web or print resolution, cropped and sharpened as the page keeps it), and the three
// outputs: a JPEG image, a panorama movie (web resolution only, never for a scanned document) and
// the project file.
//
// A movie of an automatically cropped panorama is written on a black band as wide as the render
// was (CbrevDoc::ExportMovieOnBand).
#include <memory>

#include "app/CbrevRenderReceiver.h"
#include "core/CtbString.h"
#include "image/CtbImage.h"

class CbrevDoc;

class CbrevSaveJob {
 public:
  explicit CbrevSaveJob(CbrevDoc& doc);

  // Renders at the render height times the grid rows, at web (mode 1) or print (mode 2)
  // resolution as the document is set; true when an image came back.
  bool RenderFinal();
  // Whether the render lets go of the photos held in memory before its crop is copied (see
  // CbrevRenderReceiver::SetReleasePhotosBeforeCrop): for the last render of a run.
  void SetReleasePhotosBeforeCrop(bool on) { m_receiver.SetReleasePhotosBeforeCrop(on); }
  const CtbImageT<CtbColor>* GetImage() const { return m_image.get(); }
  // Whether the chosen output is a movie rather than a JPEG image.
  bool IsMovieOutput() const;
  // Resamples the image to `width` columns, its aspect (and, for a web render, the movie margin)
  // kept in proportion.
  bool ScaleToWidth(int width);

  // Each true when the file was written; an earlier file at the path stays as it was otherwise.
  bool WriteJpeg(const CtbString& path) const;
  // `path` names the movie itself (ending in ".mov").
  bool WriteMovie(const CtbString& path) const;
  bool WriteProject(const CtbString& path) const;

 private:
  CbrevDoc& m_doc;
  CbrevRenderReceiver m_receiver;
  std::unique_ptr<CtbImageT<CtbColor>> m_image;
  // Whether the image is a web render, whose crop margin the movie keeps.
  bool m_web = false;
};
