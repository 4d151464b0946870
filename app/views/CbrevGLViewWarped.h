#pragma once
// An OpenGL view of one panorama image (not owned) drawn from one display list, which the derived
// view builds from textured quadrilaterals. A quadrilateral whose image region needs a texture
// larger than the card takes is cut into four, again and again, until every piece fits; the
// textures are loaded while the list is compiled, so they live inside it.
//
// Mouse and key events go to the document's tool controller.
#include <cstdint>

#include "image/CtbImage.h"
#include "widgets/CtwGLWidget.h"

class CbrevToolController;

class CbrevGLViewWarped : public CtwGLWidget {
 public:
  // The list name before the first list is made.
  static constexpr uint32_t kNoList = 0xFFFFFFFFu;

  struct Point3 {
    double x, y, z;
  };

  CbrevGLViewWarped() = default;
  // Deletes the display list.
  ~CbrevGLViewWarped() override;

  virtual CbrevToolController* GetToolController();
  CtbTool* GetTool() override;

  // Draws the region s0..s1, t0..t1 of the image (fractions of its width and height, t from the
  // top row) on the quadrilateral P0 P1 P2 P3, P0 and P1 carrying the region's bottom edge;
  // answers the number of textures loaded for it.
  int DrawTexturedQuad(const CtbImageT<CtbColor>& image, const Point3& p0, const Point3& p1, const Point3& p2,
                       const Point3& p3, double s0, double t0, double s1, double t1);
  // The smallest power of two at least n; 0 above 2^31.
  static unsigned NextPowerOfTwo(unsigned n);

  // The largest texture side used: the card's limit, or a lower one when set (0: the card's).
  void SetTextureSizeLimit(int limit) { m_textureSizeLimit = limit; }
  int GetTextureSizeLimit() const;

  const CtbImageT<CtbColor>* GetImage() const { return m_image; }
  uint32_t GetDisplayList() const { return m_list; }

  // Makes the scene's display list from the image; false without an image or on an OpenGL error.
  virtual bool BuildScene() = 0;

 protected:
  // Smooth shading, no depth test, filled front faces, back faces culled, clamped linear textures.
  void OnAfterAttach() override;
  // Black.
  void ClearFrame() override;
  void DeleteList();

  CtbImageT<CtbColor>* m_image = nullptr;
  uint32_t m_list = kNoList;

 private:
  int m_textureSizeLimit = 0;
};
