#include "app/views/CbrevGLViewWarped.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/views/CbrevToolController.h"
#include "core/CtbThreadPool.h"

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif
#ifndef GL_BGR_EXT
#define GL_BGR_EXT 0x80E0
#endif

CbrevGLViewWarped::~CbrevGLViewWarped() { DeleteList(); }

void CbrevGLViewWarped::DeleteList() {
  if (m_list == kNoList && m_pieces.empty()) return;
  if (IsValid() && MakeCurrent()) {
    ClearScene();
    if (m_list != kNoList) glDeleteLists(m_list, 1);
  }
  m_pieces.clear();
  m_list = kNoList;
}

void CbrevGLViewWarped::ClearScene() {
  if (m_list != kNoList) glDeleteLists(m_list, 1);
  for (const Piece& piece : m_pieces) {
    const GLuint name = piece.texture;
    glDeleteTextures(1, &name);
  }
  m_pieces.clear();
}

void CbrevGLViewWarped::CompileScene() {
  if (m_list == kNoList) m_list = glGenLists(1);
  glNewList(m_list, GL_COMPILE);
  for (const Piece& piece : m_pieces) {
    glBindTexture(GL_TEXTURE_2D, piece.texture);
    glBegin(GL_QUADS);
    static constexpr double kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
      glTexCoord2d(kCorners[i][0], kCorners[i][1]);
      glVertex3d(piece.corners[i].x, piece.corners[i].y, piece.corners[i].z);
    }
    glEnd();
  }
  glEndList();
}

CbrevToolController* CbrevGLViewWarped::GetToolController() { return CbrevToolController::GetDocumentController(); }

CtbTool* CbrevGLViewWarped::GetTool() {
  if (CbrevToolController* controller = GetToolController()) return controller;
  return CtwGLWidget::GetTool();
}

unsigned CbrevGLViewWarped::NextPowerOfTwo(unsigned n) {
  for (int i = 0; i < 32; ++i) {
    const unsigned p = 1u << i;
    if (p >= n) return p;
  }
  return 0;
}

int CbrevGLViewWarped::GetTextureSizeLimit() const {
  GLint card = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &card);
  if (m_textureSizeLimit > 0 && (card <= 0 || m_textureSizeLimit < card)) return m_textureSizeLimit;
  return card;
}

void CbrevGLViewWarped::OnAfterAttach() {
  glShadeModel(GL_SMOOTH);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glPolygonMode(GL_FRONT, GL_FILL);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_CULL_FACE);
  // Clamped to the edge texels: a plain clamp would blend the border colour into the linear
  // filtering along every edge of every piece, a dark seam between the pieces.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void CbrevGLViewWarped::ClearFrame() {
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

namespace {

CbrevGLViewWarped::Point3 Mid(const CbrevGLViewWarped::Point3& a, const CbrevGLViewWarped::Point3& b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

}  // namespace

void CbrevGLViewWarped::PlanRegions(int w, int h, int limit, const Quad& q, std::vector<Region>& out) {
  const unsigned tw = NextPowerOfTwo(static_cast<unsigned>(std::max(0.0, (q.s1 - q.s0) * w)));
  const unsigned th = NextPowerOfTwo(static_cast<unsigned>(std::max(0.0, (q.t1 - q.t0) * h)));
  if (limit > 0 && (tw > static_cast<unsigned>(limit) || th > static_cast<unsigned>(limit))) {
    const Point3 m01 = Mid(q.p0, q.p1), m12 = Mid(q.p1, q.p2), m23 = Mid(q.p2, q.p3), m30 = Mid(q.p3, q.p0),
                 c = Mid(q.p0, q.p2);
    const double sm = (q.s0 + q.s1) / 2, tm = (q.t0 + q.t1) / 2;
    PlanRegions(w, h, limit, {q.p0, m01, c, m30, q.s0, tm, sm, q.t1}, out);
    PlanRegions(w, h, limit, {m01, q.p1, m12, c, sm, tm, q.s1, q.t1}, out);
    PlanRegions(w, h, limit, {m30, c, m23, q.p3, q.s0, q.t0, sm, tm}, out);
    PlanRegions(w, h, limit, {c, m12, q.p2, m23, sm, q.t0, q.s1, tm}, out);
    return;
  }
  // A region narrower or lower than one pixel still takes its one pixel of the image.
  Region region{{q.p0, q.p1, q.p2, q.p3}, 0, 0, 0, 0, tw, th};
  region.x = std::clamp(static_cast<int>(w * q.s0), 0, std::max(0, w - 1));
  region.y = std::clamp(static_cast<int>(h * q.t0), 0, std::max(0, h - 1));
  region.width = std::clamp(static_cast<int>(w * (q.s1 - q.s0)), 1, std::max(1, w - region.x));
  region.height = std::clamp(static_cast<int>(h * (q.t1 - q.t0)), 1, std::max(1, h - region.y));
  out.push_back(region);
}

namespace {

size_t TexelRowBytes(int w) { return (size_t(w) * 3 + 3) & ~size_t(3); }

// The image's rows as 24-bit texels, bottom-up (the top row last in memory), each row padded to
// 4 bytes: the unpacking's default alignment.
std::vector<uint8_t> TexelRows(const CtbImageT<CtbColor>& image) {
  const int w = image.GetWidth(), h = image.GetHeight();
  const size_t rowBytes = TexelRowBytes(w);
  std::vector<uint8_t> texels(rowBytes * size_t(h));
  for (int j = 0; j < h; ++j) std::memcpy(texels.data() + size_t(h - 1 - j) * rowBytes, image.Row(j), size_t(w) * 3);
  return texels;
}

// The next level of a w x h texture whose sides are powers of two: each texel the rounded mean of
// the 2 x 2 texels it covers (of the two, or the one, along a side of 1).
std::vector<uint8_t> HalvedTexels(const std::vector<uint8_t>& texels, int w, int h) {
  const int hw = std::max(1, w / 2), hh = std::max(1, h / 2);
  const int dx = w > 1 ? 1 : 0, dy = h > 1 ? 1 : 0;
  const int count = (1 + dx) * (1 + dy);
  const size_t rowBytes = TexelRowBytes(w), halfRowBytes = TexelRowBytes(hw);
  std::vector<uint8_t> half(halfRowBytes * size_t(hh));
  for (int j = 0; j < hh; ++j) {
    const uint8_t* lower = texels.data() + size_t(2 * j) * rowBytes;
    const uint8_t* upper = texels.data() + size_t(2 * j + dy) * rowBytes;
    uint8_t* out = half.data() + size_t(j) * halfRowBytes;
    for (int i = 0; i < hw; ++i)
      for (int c = 0; c < 3; ++c) {
        const size_t a = size_t(2 * i) * 3 + size_t(c), b = size_t(2 * i + dx) * 3 + size_t(c);
        const int sum = lower[a] + (dx ? lower[b] : 0) + (dy ? upper[a] + (dx ? upper[b] : 0) : 0);
        out[size_t(i) * 3 + size_t(c)] = uint8_t((sum + count / 2) / count);
      }
  }
  return half;
}

}  // namespace

std::vector<std::vector<uint8_t>> CbrevGLViewWarped::MakeTexels(const CtbImageT<CtbColor>& image,
                                                                const Region& region) {
  const int W = region.width, H = region.height;
  if (region.x < 0 || region.y < 0 || int64_t(region.x) + W > image.GetWidth() ||
      int64_t(region.y) + H > image.GetHeight()) {
    return {};
  }
  int w = static_cast<int>(region.textureWidth), h = static_cast<int>(region.textureHeight);
  // The image library's scaling of the rectangle, without a copy of it: a texture smaller than its
  // region averages what it covers, as every reduction of a picture does.
  const std::unique_ptr<CtbImageT<CtbColor>> scaled(image.ResampleRegion(region.x, region.y, W, H, w, h));
  if (!scaled || scaled->GetWidth() != w || scaled->GetHeight() != h) return {};
  std::vector<std::vector<uint8_t>> levels;
  levels.push_back(TexelRows(*scaled));
  while (w > 1 || h > 1) {
    levels.push_back(HalvedTexels(levels.back(), w, h));
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
  return levels;
}

bool CbrevGLViewWarped::LoadPiece(const Region& region, const std::vector<std::vector<uint8_t>>& levels) {
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name == 0) return false;
  glBindTexture(GL_TEXTURE_2D, name);
  // Each texture object keeps its own parameters: clamped to the edge texels (a plain clamp would
  // blend the border colour into the linear filtering along every edge, a dark seam between the
  // pieces), linear both ways. Zoomed out, a texture read at the texels nearest each pixel paints
  // detail finer than the pixels as coarse patterns that crawl as the view turns: it is read from
  // the level of its halvings nearest the pixels' size. Blending the two levels either side made a
  // frame take 1.5 to 2 times as long in Mesa's software renderer.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels.size() > 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Rows are stored bottom-up, padded to 4 bytes: the unpacking's default alignment.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  GLsizei w = static_cast<GLsizei>(region.textureWidth), h = static_cast<GLsizei>(region.textureHeight);
  if (levels.empty()) {
    glTexImage2D(GL_TEXTURE_2D, 0, 3, w, h, 0, GL_BGR_EXT, GL_UNSIGNED_BYTE, nullptr);
  } else {
    for (size_t level = 0; level < levels.size(); ++level) {
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 3, w, h, 0, GL_BGR_EXT, GL_UNSIGNED_BYTE,
                   levels[level].data());
      w = std::max<GLsizei>(1, w / 2);
      h = std::max<GLsizei>(1, h / 2);
    }
  }
  m_pieces.push_back(Piece{name, {region.corners[0], region.corners[1], region.corners[2], region.corners[3]}});
  return true;
}

int CbrevGLViewWarped::AddTexturedQuad(const CtbImageT<CtbColor>& image, const Point3& p0, const Point3& p1,
                                       const Point3& p2, const Point3& p3, double s0, double t0, double s1,
                                       double t1) {
  return AddTexturedQuads(image, {Quad{p0, p1, p2, p3, s0, t0, s1, t1}});
}

int CbrevGLViewWarped::AddTexturedQuads(const CtbImageT<CtbColor>& image, const std::vector<Quad>& quads) {
  const int limit = GetTextureSizeLimit();
  std::vector<Region> regions;
  for (const Quad& quad : quads) PlanRegions(image.GetWidth(), image.GetHeight(), limit, quad, regions);
  // The texels are made in batches a little larger than the pool, so that few wait in memory while
  // the calling thread loads them in order.
  CtbThreadPool& pool = CtbThreadPool::Instance();
  const int batch = std::max(1, 2 * pool.GetThreadCount());
  int loaded = 0;
  for (size_t first = 0; first < regions.size(); first += size_t(batch)) {
    const int count = static_cast<int>(std::min(regions.size() - first, size_t(batch)));
    std::vector<std::vector<std::vector<uint8_t>>> texels(static_cast<size_t>(count));
    pool.RunOrdered(
        count, [&](int i) { texels[size_t(i)] = MakeTexels(image, regions[first + size_t(i)]); },
        [&](int i) {
          if (LoadPiece(regions[first + size_t(i)], texels[size_t(i)])) ++loaded;
          std::vector<std::vector<uint8_t>>().swap(texels[size_t(i)]);
          return true;
        });
  }
  return loaded;
}
