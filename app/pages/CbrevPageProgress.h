#pragma once
// Page 4: the automatic stitch as it runs. The page follows the notices of the progress kernel
// (1000005), of the mosaic kernel's automatic stitch (5000006) and of the renderer (5000003):
// - a status line names the stage: "Preparing shots (i/n)", "Stitching shots" with a growing row of
//   full stops (one more every 500 ms while notices arrive), "Fine tuning", and whatever status
//   texts the kernels publish;
// - a preview shows the first rendering in grey, smoothed; while the stitch is fine-tuned it turns
//   sharp from left to right, and while the preview for the publish page renders it takes its
//   colours from left to right;
// - one of eight sample pictures (the next one at each showing, "Sample Id" in the settings) with
//   its credit line fills the wait.
// For a panorama of two photos it decides whether the result is turned by a quarter turn; a
// panorama of more photos that cannot be assembled is stopped with a message. Cancel stops the
// computation through the progress manager; Quit and Help are disabled here.
#include <chrono>
#include <memory>
#include <optional>

#include "app/pages/CbrevPage.h"
#include "app/pages/CbrevProgressMgr.h"
#include "geometry/CtbMatrix33.h"
#include "image/CtbImage.h"

class CbrevImage2DView;
class CtbStitch;
class CtwStaticString;

class CbrevPageProgress : public CbrevPage, public CbrevProgressMgr {
 public:
  enum : int { kCancelButton = 3000 };
  enum : int {
    kTitle = 20003000,
    kCancelText = 20003001,
    kHeaderText = 20003002,
    kPreparingText = 20000501,
    kStitchingText = 20000502,
    kFineTuningText = 20000504,
    kForceCloseQuestion = 20000016,
    kNotAssembledMessage = 20000017,
    kFirstCredit = 20007000,
  };
  enum : int { kBanner = 152, kFirstSample = 158, kSampleCount = 8 };
  // The progress kernel's overall percentage.
  enum : int { kOverallPercentId = 3000008 };
  // The height of the preview renders.
  enum : int { kPreviewRenderHeight = 125 };
  // The longest a click, a key or a repaint waits for the page's message pump while notices arrive.
  enum : int { kPumpIntervalMs = 5 };

  CbrevPageProgress(int width, int height);
  ~CbrevPageProgress() override;

  void OnActivate() override;
  void OnDeactivate() override;
  int OnPageNotify(int childId, int code, int a, int b, void* c) override;
  int GetCursorId(CtbToolEvent& event) override;
  // The overall percentage while the publish page's preview renders.
  void ShowValue() override;
  // The percentage is all the page takes of its binding: the page stays enabled and shown whatever
  // state the progress kernel gives that value.
  void SetEnabledState(bool) override {}
  void SetSecondState(bool) override {}

  // The progress manager's slots: a process begins and ends with the page's showing.
  void BeginProcess() override;
  void EndProcess() override;
  void Tick() override;
  // Serves the window system: at the first notice of a process, then at most once every
  // kPumpIntervalMs of real time (the stitch asks whether to go on several hundred thousand times).
  void PumpMessages() override;
  void Notify(CtbNotifier* notice) override;

  // Takes the image (owned from now on; null for none) and shows it fitted in the preview, in
  // place of the one shown.
  void SetPreviewImage(CtbImageT<CtbColor>* image);
  void ClearPreview();
  // The next sample picture and its credit line.
  void ShowSamplePicture();

  // The two shots' relative turn decides the output's quarter turn: a turn mostly about the x axis
  // (a portrait pair stacked along it) turns the result.
  static bool NeedsRotation(const CtbMatrix33& first, const CtbMatrix33& second);

  const CtbImageT<CtbColor>* GetPreviewImage() const { return m_preview.get(); }
  const CtbImageT<CtbColor>* GetLastRenderedImage() const { return m_lastRendered.get(); }
  const CtbImageT<CtbColor>* GetSampleImage() const { return m_sample.get(); }
  CbrevImage2DView* GetPreviewView() const { return m_previewView; }
  CbrevImage2DView* GetSampleView() const { return m_sampleView; }
  CtwStaticString* GetStatusLine() const { return m_status; }
  CtwStaticString* GetCreditLine() const { return m_credit; }
  int GetDotCount() const { return m_dots; }
  // The preview's height: the look's metric 1, twice its frame width and 125.
  static int PreviewHeight();

 protected:
  void Layout() override;

 private:
  void Activate();
  void Deactivate();
  void SetStatus(const CtbString& text);
  // The next dot of "Stitching shots" when a beat has passed.
  void AdvanceDots();
  // The stitch's orientation (two shots) or whether it can be assembled (more); false when the
  // stitch was stopped.
  bool CheckPlacedShots();
  // Copies the first `columns` columns of `source` over the preview, keeping its last row and column.
  void CopyStrip(const CtbImageT<CtbColor>& source, int columns);
  // The part of the last rendered image that matches the fine tuning's progress, sharp and grey.
  void ShowProgressStrip();

  std::unique_ptr<CtbImageT<CtbColor>> m_preview;
  std::unique_ptr<CtbImageT<CtbColor>> m_lastRendered;
  std::unique_ptr<CtbImageT<CtbColor>> m_sample;
  CbrevImage2DView* m_previewView = nullptr;
  CbrevImage2DView* m_sampleView = nullptr;
  CtwStaticString* m_status = nullptr;
  CtwStaticString* m_credit = nullptr;
  int m_sampleCentreY = 0;
  int m_dots = -1;
  // When the window system was last served during this process; none yet when not set.
  std::optional<std::chrono::steady_clock::time_point> m_lastPump;
};
