#pragma once
// What a slider or a scroll bar tells the look-and-feel about its track and thumb.
struct CtwSliderInfo {
  bool notifyWhileTracking = true;
  bool small = false;
  int thumbDrawState = 0;
  int margin = 0;
  int startInset = 0;
  int endInset = 0;
  int thumbPixel = 0;
  int startPixel = 0;
  int thumbLength = 0;
  // 1 horizontal, anything else vertical.
  int orientation = 1;
  double minimum = 0.0;
  double maximum = 0.0;
  double pageStep = 0.0;
};
