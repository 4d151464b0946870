#include "app/views/CbrevGLViewWarped.h"

#include <GL/gl.h>

#include <algorithm>
#include <memory>

#include "app/views/CbrevToolController.h"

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

int CbrevGLViewWarped::AddTexturedQuad(const CtbImageT<CtbColor>& image, const Point3& p0, const Point3& p1,
                                       const Point3& p2, const Point3& p3, double s0, double t0, double s1,
                                       double t1) {
  const int w = image.GetWidth();
  const int h = image.GetHeight();
  const int limit = GetTextureSizeLimit();
  const unsigned tw = NextPowerOfTwo(static_cast<unsigned>(std::max(0.0, (s1 - s0) * w)));
  const unsigned th = NextPowerOfTwo(static_cast<unsigned>(std::max(0.0, (t1 - t0) * h)));
  if (limit > 0 && (tw > static_cast<unsigned>(limit) || th > static_cast<unsigned>(limit))) {
    const Point3 m01 = Mid(p0, p1), m12 = Mid(p1, p2), m23 = Mid(p2, p3), m30 = Mid(p3, p0), c = Mid(p0, p2);
    const double sm = (s0 + s1) / 2, tm = (t0 + t1) / 2;
    int loaded = AddTexturedQuad(image, p0, m01, c, m30, s0, tm, sm, t1);
    loaded += AddTexturedQuad(image, m01, p1, m12, c, sm, tm, s1, t1);
    loaded += AddTexturedQuad(image, m30, c, m23, p3, s0, t0, sm, tm);
    loaded += AddTexturedQuad(image, c, m12, p2, m23, sm, t0, s1, tm);
    return loaded;
  }
  // A region narrower or lower than one pixel still takes its one pixel of the image.
  const int x = std::clamp(static_cast<int>(w * s0), 0, std::max(0, w - 1));
  const int y = std::clamp(static_cast<int>(h * t0), 0, std::max(0, h - 1));
  const int cw = std::clamp(static_cast<int>(w * (s1 - s0)), 1, std::max(1, w - x));
  const int ch = std::clamp(static_cast<int>(h * (t1 - t0)), 1, std::max(1, h - y));
  std::unique_ptr<CtbImageT<CtbColor>> crop(image.Crop(x, y, cw, ch));
  if (!crop) return 0;
  std::unique_ptr<CtbImageT<CtbColor>> texture(crop->Resample(static_cast<int>(tw), static_cast<int>(th)));
  crop.reset();
  if (!texture) return 0;
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name == 0) return 0;
  glBindTexture(GL_TEXTURE_2D, name);
  // Each texture object keeps its own parameters: clamped to the edge texels (a plain clamp would
  // blend the border colour into the linear filtering along every edge, a dark seam between the
  // pieces), linear both ways and no mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Rows are stored bottom-up, padded to 4 bytes: the unpacking's default alignment.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, texture->GetChannelCount(), static_cast<GLsizei>(tw), static_cast<GLsizei>(th), 0,
               GL_BGR_EXT, GL_UNSIGNED_BYTE, texture->GetBits());
  texture.reset();
  m_pieces.push_back(Piece{name, {p0, p1, p2, p3}});
  return 1;
}
