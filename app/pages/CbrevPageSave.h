#pragma once
// Page 6: the panorama saved. The user chooses a web (low) or print (high) resolution, the output
// scale for print, the JPEG quality (an edit in tenths, a preset box and a slider, all three kept
// in step through the document's values) and, for the web, a panorama movie instead of a JPEG
// image; the page forecasts the file size and the download time at a chosen bandwidth, renders
// the panorama at its final size (a progress bar while it runs, Save turned into Cancel) and
// writes it where the file dialog says. Export writes the whole project as a project file.
//
// The forecasts follow the quality: every change restarts a 200 ms timer, and the file size is
// measured again once, when the user has let the quality rest for that long.
//
// Writing never removes the user's file first: each output is written beside it and renamed over
// it once complete, so a failed save leaves the earlier file as it was and the message says why.
// The file dialog asks before replacing a file; nothing asks again.
#include <memory>
#include <optional>
#include <string>

#include "app/pages/CbrevPage.h"
#include "app/pages/CbrevProgressMgr.h"
#include "core/CtbStopwatch.h"
#include "image/CtbImage.h"

class CbrevDoc;
class CtwButton;

class CbrevPageSave : public CbrevPage, public CbrevProgressMgr {
 public:
  enum : int {
    kLowButton = 5000,
    kHighButton = 5001,
    kMovieCheck = 5002,
    kScaleBox = 5003,
    kQualityEdit = 5004,
    kQualityBox = 5005,
    kQualitySlider = 5006,
    kRefreshButton = 5007,
    kRefreshText = 5008,
    kNewButton = 5009,
    kSaveButton = 5010,
    kExportButton = 5011,
    kProgressBar = 5012,
    kRenderingText = 5013,
  };
  enum : int {
    kTitle = 20006000,
    kHeaderText = 20006020,
    kLowTip = 20006001,
    kHighTip = 20006002,
    kQualityLabel = 20006003,
    kSmallFileLabel = 20006008,
    kLargeFileLabel = 20006009,
    kFileSizeLabel = 20006010,
    kDownloadLabel = 20006011,
    kAtLabel = 20006012,
    kRefreshLabel = 20006018,
    kMovieLabel = 20006022,
    kRenderingLabel = 20000505,
    kSaveText = 20004004,
    kExportText = 20004014,
    kExportTip = 20004015,
    kNewText = 20004003,
    kCancelText = 20003001,
    kKeepImagesQuestion = 20000013,
    kSavedMessage = 20000019,
    kSaveErrorMessage = 20000020,
    kFirstEstimateQuestion = 20000026,
    kProjectFileType = 20000028,
    kPrintRenderQuestion = 20000029,
    kJpegFileType = 200005,
  };
  enum : int { kBanner = 154, kLowPicture = 146, kLowMask = 155, kHighPicture = 145, kHighMask = 156 };
  enum : int { kRefreshPicture = 147, kRefreshDisabledPicture = 148 };
  // The progress kernel's overall percentage.
  enum : int { kOverallPercentId = 3000008 };
  // Render modes.
  enum : int { kWebMode = 1, kPrintMode = 2 };
  // The timer that measures the file size once the quality has rested.
  enum : int { kQualityTimer = 666, kQualityDelayMs = 200 };
  // The longest a click, a key or a repaint waits for the page's pump while a computation's notices
  // arrive (on the platform clock).
  static constexpr double kPumpIntervalMs = 5.0;

  CbrevPageSave(int width, int height);
  ~CbrevPageSave() override;

  void OnActivate() override;
  void OnDeactivate() override;
  int OnPageNotify(int childId, int code, int a, int b, void* c) override;
  void OnTimer(int id) override;

  // The page hears the JPEG quality (its binding): a change restarts the measuring timer. The
  // quality's state (disabled at print) is not the page's own.
  void ShowValue() override;
  void SetEnabledState(bool) override {}
  void SetSecondState(bool) override {}

  // The progress manager's slots: a process begins and ends with the page's showing.
  void BeginProcess() override;
  void EndProcess() override;
  // The pump alone: the page shows no heartbeat, whose clock reading at each of a print's millions
  // of notices would cost its render as much again as the pump's own.
  void Tick() override;
  // Serves the window system at the first notice after the page is shown or a render starts, then at
  // most once every kPumpIntervalMs: a print render asks whether to go on millions of times.
  void PumpMessages() override;
  void Notify(CtbNotifier* notice) override;

  // Renders the panorama at its final size: mode 1 web, 2 print. The image is the web or the
  // print image afterwards; neither changes when the render is cancelled or fails. A print lets the
  // photos go before its crop is copied (a later render reads them from their files again).
  void RenderFinal(int mode);
  // Asks for a project file and writes the project there.
  void SaveProject();

  // The folder the save and export file window opens in: the folder last saved to (the document's
  // output folder, kept in the settings) while it exists, else the folder of the project's first
  // photo, else none (the window's own choice).
  static std::string SaveFolder(CbrevDoc& doc);
  // A file was written at `path`: its folder is where the next save starts.
  static void RememberSaveFolder(CbrevDoc& doc, const std::string& path);

  const CtbImageT<CtbColor>* GetWebImage() const { return m_webImage.get(); }
  const CtbImageT<CtbColor>* GetPrintImage() const { return m_printImage.get(); }
  double GetPrintScale() const { return m_printScale; }
  bool IsRendering() const;

 protected:
  void Layout() override;

 private:
  void Activate();
  void Deactivate();
  void OnRefresh();
  void OnNew();
  void OnSave();
  // Writes the image to `path` as the output chosen; empty when it was written, else why not.
  std::string WriteImage(const CtbImageT<CtbColor>& image, bool movie, const std::string& path);
  // "File saved successfully." or "Error during file save." with the reason under it.
  void ShowResult(const std::string& failure);
  // Replaces the web image; the document lets go of the one it measured when that is the one going.
  void SetWebImage(std::unique_ptr<CtbImageT<CtbColor>> image);
  // The controls a render disables, and the texts of Save and Cancel.
  void SetRendering(bool on);
  // A computation starts: the pump clock from 0, its first notice served.
  void RestartPumpClock();
  CtwButton* SaveButton() const;

  std::unique_ptr<CtbImageT<CtbColor>> m_webImage;
  std::unique_ptr<CtbImageT<CtbColor>> m_printImage;
  double m_printScale = 1.0;
  int m_lastQuality = -1;
  bool m_timerRunning = false;
  // Whether the last render ended because the user (or the wizard's quit) stopped it.
  bool m_renderStopped = false;
  // The time of the last pump on a stopwatch that runs from the computation's start; none yet.
  CtbStopwatch m_pumpClock;
  std::optional<double> m_lastPump;
};
