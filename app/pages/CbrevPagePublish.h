#pragma once
// Page 5: the panorama the stitch rendered, to look at before it is saved. The page renders
// nothing: the preview reaches it as the renderer's notice while the load page renders it for this
// page (render destination 1), cropped to the rectangle its coverage fills while automatic cropping
// is on, brought back to the render height and sharpened (CbrevRenderReceiver). It is shown flat
// in a zoomable view, or wrapped on a cylinder in an OpenGL view to look around in; a scanned
// document has no cylinder and no view switch.
//
// Under the views, from the left: the view switch, flip (a half turn of the panorama, which the
// later renders repeat through the document's flip setting), zoom out, reset zoom and zoom in; the
// two zooms repeat every 100 ms while held. The first switch to the cylinder after each showing of
// the page starts it spinning. "Next >" goes on to the save page; "<< New" asks whether to keep the
// photos: Yes starts the stitch again from the load page, No starts a new project from the
// Welcome page, Cancel stays. Leaving the page lets the images go and brings back the flat view.
#include "app/pages/CbrevPage.h"
#include "core/CtbNotifier.h"
#include "image/CtbImage.h"
#include "ui/CtbBitmapInfo.h"

class CbrevCylindricalView;
class CbrevImage2DView;
class CtwBitmapButton;

class CbrevPagePublish : public CbrevPage, public CtbSubscriber {
 public:
  // Children.
  enum : int {
    kFlatView = 4000,
    kCylinderView = 4001,
    k3DFrame = 4002,
    kZoomInButton = 4003,
    kResetZoomButton = 4004,
    kZoomOutButton = 4005,
    kFlipButton = 4006,
    kSwitchButton = 4007,
    kNewButton = 4012,
    kNextButton = 4013,
  };
  // Messages.
  enum : int {
    kTitle = 20004000,
    kNewText = 20004003,
    kSwitchTip = 20004006,
    kFlipTip = 20004007,
    kZoomInTip = 20004008,
    kZoomOutTip = 20004009,
    kResetZoomTip = 20004010,
    kHeading = 20004013,
    kHeaderText = 20004016,
    kNextText = 20001003,
    kRestartQuestion = 20000013,
  };
  // Pictures.
  enum : int {
    kBanner = 153,
    kZoomOutPicture = 130,
    kZoomInPicture = 131,
    kFlipPicture = 132,
    kFlatModePicture = 133,
    kCylinderModePicture = 134,
    kResetZoomPicture = 136,
  };
  // The views' height above their frames, and the buttons' side and repeat interval.
  enum : int { kViewHeight = 250, kButtonSide = 20, kRepeatInterval = 100 };
  // A zoom step of the cylinder's field of view.
  static constexpr double kZoomFactor = 1.1;
  // Larger than any field of view: the cylinder view clamps it to its widest.
  static constexpr double kWidestFieldOfView = 1000000.0;
  static constexpr double kSpinStep = 5.0;

  CbrevPagePublish(int width, int height);
  ~CbrevPagePublish() override;

  // Entering arms the spin of the first switch to the cylinder; the view switch shows except for a
  // scanned document.
  void OnActivate() override;
  // Leaving lets the images go and brings back the flat view.
  void OnDeactivate() override;
  int OnPageNotify(int childId, int code, int a, int b, void* c) override;

  // Takes the image (owned from now on) and shows it: flat, fitted to its height and centred, and
  // on the cylinder (a copy; centred in a black band `extraWidth` columns wider when the crop took
  // that many, the pan held to the columns it covers). A scanned document gets no cylinder.
  virtual void SetImage(CtbImageT<CtbColor>* image, int extraWidth);
  // Empties both views and deletes both images.
  virtual void ReleaseImages();
  // The renderer's notice of the preview rendered for this page; every other notice is ignored.
  void Notify(CtbNotifier* notifier) override;

  const CtbImageT<CtbColor>* GetPreviewImage() const { return m_previewImage; }
  const CtbImageT<CtbColor>* GetCylinderImage() const { return m_cylinderImage; }
  bool Is3DMode() const { return m_3DMode; }
  bool IsSpinPending() const { return m_spinPending; }
  CbrevImage2DView* GetFlatView() const { return m_flatView; }
  CtwWidget* Get3DFrame() const { return m_3DFrame; }
  // Null before the page is first shown.
  CbrevCylindricalView* GetCylinderView() const { return m_cylinderView; }
  CtwBitmapButton* GetSwitchButton() const;
  // The views' height with their frames: 250, the look's metric 1 and twice its frame width.
  static int ViewsHeight();

 protected:
  void Layout() override;

 private:
  void ZoomBy(double fieldOfViewFactor, bool in);
  void ResetZoom();
  void Flip();
  void SwitchView();
  // The cylinder view in the 3D frame, made once; it shows what the page holds.
  void CreateCylinderView();
  // The cylinder image and its pan range on the cylinder view, looking level at the middle, widest.
  void ShowOnCylinder();
  // Shows the flat view or the cylinder, and the switch's picture of that mode.
  void ShowMode(bool threeD);
  // False when the question was cancelled or answered Yes (the page hands the notice on no further).
  bool StartAgain();

  CtbImageT<CtbColor>* m_previewImage = nullptr;
  CtbImageT<CtbColor>* m_cylinderImage = nullptr;
  bool m_3DMode = false;
  bool m_spinPending = false;
  CbrevImage2DView* m_flatView = nullptr;
  CtwWidget* m_3DFrame = nullptr;
  CbrevCylindricalView* m_cylinderView = nullptr;
  // The pan range of the cylinder image: the degrees its picture covers.
  float m_panMinimum = -180.0f;
  float m_panMaximum = 180.0f;
  CtbBitmapInfo m_flatModePicture;
  CtbBitmapInfo m_3DModePicture;
};
