#include "app/CbrevSaveJob.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/CbrevDoc.h"
#include "image/io/CtbJpegSaver.h"
#include "kernel/CtbProgressKernel.h"

// The receiver listens during this job's own render only: every job's receiver waits for the same
// destination, and one that took another job's render would keep a copy of it (a print's size again)
// and hand it out as its own when its next render fails.
CbrevSaveJob::CbrevSaveJob(CbrevDoc& doc) : m_doc(doc), m_receiver(doc, CbrevRenderReceiver::kFinal, false) {}

bool CbrevSaveJob::RenderFinal() {
  CtbProgressKernel& progress = m_doc.GetKernel();
  progress.Reset();
  const int mode = m_doc.renderResolution == CbrevDoc::kPrintResolution ? 2 : 1;
  const int rows = std::max(1, m_doc.gridRows);
  m_receiver.Listen(true);
  g_renderDestination = CbrevRenderReceiver::kFinal;
  m_doc.RenderPreview(m_doc.GetRenderHeight() * rows, mode, true);
  g_renderDestination = CbrevRenderReceiver::kNoDestination;
  m_receiver.Listen(false);
  progress.ResetContinue();
  m_image = m_receiver.TakeImage();
  m_web = mode == 1;
  return m_image != nullptr;
}

bool CbrevSaveJob::IsMovieOutput() const {
  return m_doc.renderResolution == CbrevDoc::kWebResolution && m_doc.projectType != CbrevDoc::kDocument &&
         m_doc.movieOutput;
}

bool CbrevSaveJob::WriteJpeg(const CtbString& path) const {
  if (!m_image) return false;
  const int quality = m_doc.renderResolution == CbrevDoc::kPrintResolution ? 100 : m_doc.jpegQuality;
  CtbJPGSaver saver(quality, false, false);
  return saver.Save(m_image.get(), path.ToStdString());
}

bool CbrevSaveJob::ScaleToWidth(int width) {
  if (!m_image || width < 1) return false;
  if (width == m_image->GetWidth()) return true;
  const double factor = double(width) / m_image->GetWidth();
  const int height = std::max(1, int(std::lround(m_image->GetHeight() * factor)));
  std::unique_ptr<CtbImageT<CtbColor>> scaled(m_image->Resample(width, height));
  if (!scaled || scaled->IsEmpty()) return false;
  m_image = std::move(scaled);
  if (m_web) m_doc.movieMargin = int(std::lround(m_doc.movieMargin * factor));
  return true;
}

bool CbrevSaveJob::WriteMovie(const CtbString& path) const { return m_image && m_doc.ExportMovieOnBand(*m_image, path); }

bool CbrevSaveJob::WriteProject(const CtbString& path) const { return m_doc.SaveProjectAsRecent(path); }
