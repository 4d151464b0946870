#pragma once
// The thumbnail strip's behaviour: one small picture per shot of the project with the shot's file
// name under it, placed in rows that flow from left to right, selected by click, Ctrl-click or
// rubber band and moved by dragging (CtbImageStripToolSelect), kept current by the project's
// notifications. The window that shows it (CtbImageStripView, a widget of the widget library)
// derives from this class and names itself as the strip's window.
//
// Coordinates: each thumbnail's rectangle is in unzoomed strip pixels; the strip is drawn scaled
// by the zoom, so the content coordinates of the window are the rectangles times the zoom. A cell
// is `margin` pixels right of and below its neighbours and leaves the label height under the
// picture for the file name.
//
// Flow placement goes to the right of the last picture of a row, not into gaps; a row with no
// picture yet always takes the picture, so a view narrower than a cell shows one per row.
#include <map>
#include <memory>
#include <vector>

#include "core/CtbNotifier.h"
#include "core/CtbRect.h"
#include "core/CtbSize.h"
#include "database/CtbMapIterator.h"
#include "image/CtbPixelTypes.h"

class Ctb2DDraw;
class CtbImage;
class CtbPreferencesKernel;
class CtbShot;
class CtbSubKernel;
class CtbThumbnail;
class CtxWnd;

class CtbImageStrip : public CtbSubscriber {
 public:
  enum : int { kDefaultMargin = 14, kDefaultLabelHeight = 24, kDefaultThumbnailSize = 128 };
  // The element kind of shots.
  enum : int { kShotKind = 1 };

  // Subscribes to the selection, project, shot and preferences notifications the strip follows.
  CtbImageStrip();
  ~CtbImageStrip() override;
  CtbImageStrip(const CtbImageStrip&) = delete;
  CtbImageStrip& operator=(const CtbImageStrip&) = delete;

  // The window that shows the strip; null while there is none.
  virtual CtxWnd* GetStripWindow() = 0;
  // The sub-kernel whose project and selection the strip shows, and the preferences kernel.
  virtual CtbSubKernel* GetKernel() = 0;
  virtual CtbPreferencesKernel* GetPreferencesKernel() = 0;

  // Lays every thumbnail out again in project order; stored positions are cleared.
  virtual void Layout();
  // Makes or refreshes the thumbnail's picture; false when the shot does not exist or has no
  // image.
  virtual bool MakeThumbnail(CtbThumbnail& thumbnail, int shotId);
  virtual bool IsShotShown(int shotId);
  virtual CtbShot* GetShot(int shotId);
  virtual CtbMapIterator<CtbShot*> GetShotIterator();
  virtual void ClearSelection(int kind);
  virtual void AddToSelection(int shotId);
  virtual bool IsSelected(int shotId);
  virtual void OnBeforeRebuild() {}
  virtual void OnAfterRebuild() {}
  // Finds the thumbnail's place in the flow and gives it its rectangle.
  virtual void PlaceThumbnail(CtbThumbnail& thumbnail);
  // x of the first free column of the row band between the two heights.
  virtual int FindFreeColumnX(int x0, int step, int bandTop, int bandBottom);
  virtual void UpdateViewSize();
  // Stores top and left, in thumbnail sizes, as the shot's row and column.
  virtual void StorePosition(int shotId, int top, int left);
  // Places the thumbnail at the shot's stored row and column; false (and a flow placement) when
  // the shot has none.
  virtual bool PlaceFromShot(int shotId);
  // The shot's first image, held against eviction until released; null when there is none.
  virtual CtbImage* AcquireShotImage(int shotId);
  virtual void ReleaseShotImage(CtbImage* image);

  void AddThumbnail(int shotId);
  bool RemoveThumbnail(int shotId);
  void ClearThumbnails(bool recompute);
  void AddAllThumbnails();
  void RebuildAll();
  void RecomputeExtent();
  void EnsureVisible(int shotId);
  void ScrollToThumbnail(const CtbThumbnail& thumbnail);
  // The thumbnail's rectangle times the zoom; false without a thumbnail.
  bool GetThumbnailRect(int shotId, CtbRect& rect);
  // The zoomed rectangle becomes the thumbnail's place, stored in the shot.
  void MoveThumbnail(int shotId, const CtbRect& zoomedRect);
  void SetThumbnailScale(double factor);
  void ZoomInBy(double percent);
  void ZoomOutBy(double percent);
  // A copy of the thumbnail's picture owned by the caller, or null.
  CtbImage* CloneThumbnailImage(int shotId);
  void ToggleAutoLayout();
  int GetMargin() const { return m_margin; }
  void SetMargin(int margin) { m_margin = margin; }

  // The shots whose picture or label holds the client point, in id order; the last of them, 0
  // when none.
  int HitStrip(const CtbPoint& point, std::vector<int>& ids);
  // The rubber band (content coordinates): the shots it meets become (or join) the selection.
  void SelectInRect(const CtbRect& rect);
  // Paints the pictures, labels and selection frames. A label is the file name centred under its
  // picture; one wider than the picture is cut in its middle (CutInMiddle) and starts at the
  // picture's left edge.
  void DrawStrip(Ctb2DDraw& draw);
  // The background colour the strip paints on (the 2D background preference).
  CtbColor GetBackgroundColor();
  // The strip's window took a new size.
  void OnStripResized();

  void Notify(CtbNotifier* notifier) override;

  CtbThumbnail* GetThumbnail(int shotId) const;
  const std::map<int, std::unique_ptr<CtbThumbnail>>& GetThumbnails() const { return m_thumbnails; }
  double GetZoom() const { return m_zoom; }
  void SetZoom(double zoom) { m_zoom = zoom; }
  int GetLabelHeight() const { return m_labelHeight; }
  CtbSize GetExtent() const { return CtbSize(m_extentWidth, m_extentHeight); }
  int GetThumbnailSize() const { return m_thumbnailSize; }
  bool GetAutoLayout() const { return m_autoLayout; }
  bool GetAdditiveRubberBand() const { return m_additiveRubberBand; }
  void SetAdditiveRubberBand(bool additive) { m_additiveRubberBand = additive; }
  bool GetShowLabels() const { return m_showLabels; }
  void SetShowLabels(bool show);
  bool GetNaturalSize() const { return m_naturalSize; }
  void SetNaturalSize(bool natural) { m_naturalSize = natural; }

 private:
  // The thumbnail size preference (128 without preferences).
  int ReadThumbnailSize();
  CtbRect Zoomed(const CtbRect& rect) const;
  // The zoomed rectangle with the label's room below it.
  CtbRect HitRect(const CtbRect& rect) const;
  void RedrawStrip();
  void OnShotNotice(CtbNotifier& notifier);
  void OnTransformationChanged(int shotId, int oldCode);

  std::map<int, std::unique_ptr<CtbThumbnail>> m_thumbnails;
  double m_zoom = 1.0;
  int m_margin = kDefaultMargin;
  // Set at each paint to the height of the label font, 0 when labels are hidden.
  int m_labelHeight = kDefaultLabelHeight;
  // The right-most and lowest edges of the placed thumbnails.
  int m_extentWidth = 0;
  int m_extentHeight = 0;
  // Refreshed from the preferences whenever a picture is made.
  int m_thumbnailSize = kDefaultThumbnailSize;
  bool m_autoLayout = false;
  bool m_additiveRubberBand = false;
  bool m_showLabels = true;
  bool m_naturalSize = false;
};
