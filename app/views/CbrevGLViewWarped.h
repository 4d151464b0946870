#pragma once
// An OpenGL view of one panorama image (not owned) drawn from one display list, which the derived
// view builds from textured quadrilaterals. A quadrilateral whose image region needs a texture
// larger than the card takes is cut into four, again and again, until every piece fits. Each
// piece's texture is loaded once, into a texture object the view keeps with the list; the list
// only binds the textures and draws the pieces, so a frame draws without loading any texture.
//
// Mouse and key events go to the document's tool controller.
#include <cstdint>
#include <vector>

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
  // A quadrilateral and the image region it carries (see AddTexturedQuad).
  struct Quad {
    Point3 p0, p1, p2, p3;
    double s0, t0, s1, t1;
  };

  CbrevGLViewWarped() = default;
  // Deletes the display list and the textures.
  ~CbrevGLViewWarped() override;

  virtual CbrevToolController* GetToolController();
  CtbTool* GetTool() override;

  // Adds to the scene the region s0..s1, t0..t1 of the image (fractions of its width and height, t
  // from the top row) on the quadrilateral P0 P1 P2 P3, P0 and P1 carrying the region's bottom
  // edge: its textures are loaded now (outside any display list) and its pieces wait for
  // CompileScene; answers the number of textures loaded for it.
  int AddTexturedQuad(const CtbImageT<CtbColor>& image, const Point3& p0, const Point3& p1, const Point3& p2,
                      const Point3& p3, double s0, double t0, double s1, double t1);
  // Adds the quadrilaterals in order, each as AddTexturedQuad adds it, with the same pieces and
  // texels; the texels of later pieces are made on the process's worker threads while earlier
  // ones load. Answers the number of textures loaded.
  int AddTexturedQuads(const CtbImageT<CtbColor>& image, const std::vector<Quad>& quads);
  // Makes the display list of the pieces added since the scene was last cleared.
  void CompileScene();
  // Deletes the display list's content and the textures (the context must be current).
  void ClearScene();
  int GetPieceCount() const { return static_cast<int>(m_pieces.size()); }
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
  // A piece of the scene: its texture object and its corners.
  struct Piece {
    uint32_t texture;
    Point3 corners[4];
  };
  // A piece to load: its corners, the image rectangle it shows and its texture's size.
  struct Region {
    Point3 corners[4];
    int x, y, width, height;
    unsigned textureWidth, textureHeight;
  };
  // Cuts the quadrilateral into the regions whose textures fit the limit, in drawing order.
  static void PlanRegions(int imageWidth, int imageHeight, int limit, const Quad& quad, std::vector<Region>& out);
  // The region's texture and its levels: the rectangle scaled to the texture's size as
  // CtbImage::Resample scales a crop of it, then each level the 2 x 2 means of the one before (a
  // side of 1 kept) down to one texel; as 24-bit rows, bottom row first, each padded to 4 bytes.
  // Empty when the rectangle lies outside the image.
  static std::vector<std::vector<uint8_t>> MakeTexels(const CtbImageT<CtbColor>& image, const Region& region);
  // Loads one texture and its levels into a new texture object and keeps the piece; false when no
  // object is had.
  bool LoadPiece(const Region& region, const std::vector<std::vector<uint8_t>>& levels);

  int m_textureSizeLimit = 0;
  std::vector<Piece> m_pieces;
};
