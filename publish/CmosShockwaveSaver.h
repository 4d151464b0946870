#pragma once
// Writes a cubic panorama as a textured cube seen from the inside: six inward-facing squares, one
// rendered cube face on each, lit by one ambient light. The saver builds the scene through the
// 3D-web toolkit's calls; here that toolkit is the recording stand-in of CubeScene.h, which writes
// its own small documented container, not a 3D-web file.
//
// Begin, then one AddImage per face in the order front, right, back, left, top, bottom, then
// Finish. Results: 0 success, 1 building the scene failed, 3 writing the file failed, 4 no memory
// for a texture, 5 more than six faces.
#include <array>
#include <cstdint>
#include <memory>

#include "core/CtbNotifier.h"
#include "core/CtbString.h"
#include "publish/CubeScene.h"

class CtbImage;

class CmosShockwaveSaver : public CtbPublisher {
 public:
  enum Result : int { kOk = 0, kSceneFailed = 1, kWriteFailed = 3, kNoMemory = 4, kTooManyFaces = 5 };
  // Faces 2 to 7: front, right, back, left, top, bottom.
  static constexpr int kFirstFace = 2;
  static constexpr int kLastFace = 7;

  CmosShockwaveSaver() = default;
  ~CmosShockwaveSaver() override;

  int MakeCubicPanoramaBegin(const CtbString& path, int quality);
  int MakeCubicPanoramaAddImage(const CtbImage& face);
  int MakeCubicPanoramaFinish(bool cancelled);

  int GetNextFace() const { return m_nextFace; }
  int GetQuality() const { return m_quality; }
  // The scene built so far; null before Begin and after Finish.
  const cubescene::Scene* GetScene() const { return m_scene.get(); }

 private:
  void Release() { m_scene.reset(); }

  CtbString m_path;
  int m_nextFace = 0;
  int m_quality = 0;
  std::array<int32_t, 6> m_shaders{};
  std::unique_ptr<cubescene::Scene> m_scene;
};
