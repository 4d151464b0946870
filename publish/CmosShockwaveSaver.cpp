#include "publish/CmosShockwaveSaver.h"

#include <algorithm>
#include <new>

#include "image/CtbImage.h"

using cubescene::Scene;

namespace {

struct FaceGeometry {
  const char* name;
  float corners[4][3];
  float normal[3];
};

// The cube spans -100 to 100 on every axis; the normals point into the cube.
constexpr FaceGeometry kFaces[6] = {
    {"Front", {{-100, -100, -100}, {100, -100, -100}, {100, 100, -100}, {-100, 100, -100}}, {0, 0, 1}},
    {"Right", {{100, -100, -100}, {100, -100, 100}, {100, 100, 100}, {100, 100, -100}}, {-1, 0, 0}},
    {"Back", {{100, -100, 100}, {-100, -100, 100}, {-100, 100, 100}, {100, 100, 100}}, {0, 0, -1}},
    {"Left", {{-100, -100, 100}, {-100, -100, -100}, {-100, 100, -100}, {-100, 100, 100}}, {1, 0, 0}},
    {"Top", {{-100, 100, -100}, {100, 100, -100}, {100, 100, 100}, {-100, 100, 100}}, {0, -1, 0}},
    {"Bottom", {{-100, -100, 100}, {100, -100, 100}, {100, -100, -100}, {-100, -100, -100}}, {0, 1, 0}},
};
constexpr float kTextureCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
constexpr uint32_t kTextureLayer = 0x10002;
constexpr int32_t kTextureFormat = 3;

}  // namespace

CmosShockwaveSaver::~CmosShockwaveSaver() { Release(); }

int CmosShockwaveSaver::MakeCubicPanoramaBegin(const CtbString& path, int quality) {
  m_path = path;
  m_nextFace = kFirstFace;
  m_quality = std::clamp(quality, 0, 100);
  m_shaders.fill(0);
  try {
    m_scene = std::make_unique<Scene>();
  } catch (const std::bad_alloc&) {
    return kSceneFailed;
  }
  m_scene->textureQuality = m_quality;
  return kOk;
}

int CmosShockwaveSaver::MakeCubicPanoramaAddImage(const CtbImage& image) {
  const int face = m_nextFace++;
  if (face > kLastFace) return kTooManyFaces;
  if (!m_scene || face < kFirstFace) return kSceneFailed;
  const int index = face - kFirstFace;
  const std::string name = kFaces[index].name;
  Scene& scene = *m_scene;

  // Material.
  cubescene::Material material{{{0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}}};
  scene.materials.push_back(material);
  const int32_t materialIndex = scene.palettes[Scene::kMaterials].Add(name);
  scene.palettes[Scene::kMaterials].objects.back() = int32_t(scene.materials.size() - 1);

  // Texture: the face in 24-bit colour, rows from the last to the first, blue, green, red.
  cubescene::Texture texture;
  try {
    CtbImageT<CtbColor> colour(image);
    const int width = colour.GetWidth();
    const int height = colour.GetHeight();
    if (width <= 0 || height <= 0) return kSceneFailed;
    texture.pixels.resize(size_t(width) * size_t(height) * 3);
    const size_t rowBytes = size_t(width) * 3;
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const uint8_t*>(colour.Row(height - 1 - y));
      std::copy(row, row + rowBytes, texture.pixels.begin() + std::ptrdiff_t(rowBytes * size_t(y)));
    }
    texture.width = width;
    texture.height = height;
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  texture.format = kTextureFormat;
  texture.quality = m_quality;
  scene.textures.push_back(std::move(texture));
  const int32_t textureIndex = scene.palettes[Scene::kTextures].Add("Texture " + name);
  scene.palettes[Scene::kTextures].objects.back() = int32_t(scene.textures.size() - 1);

  // Shader.
  cubescene::Shader shader;
  shader.materialIndex = materialIndex;
  uint32_t flags = 0;
  if (textureIndex != 0) {
    shader.textureIndex = textureIndex;
    shader.layer = kTextureLayer;
    shader.mode = 0;
    flags = kTextureLayer;
  }
  if (materialIndex != 0) flags += 1;
  shader.enableFlags = flags;
  scene.shaders.push_back(shader);
  const int32_t shaderIndex = scene.palettes[Scene::kShaders].Add(name);
  scene.palettes[Scene::kShaders].objects.back() = int32_t(scene.shaders.size() - 1);
  m_shaders[size_t(index)] = shaderIndex;
  return kOk;
}

int CmosShockwaveSaver::MakeCubicPanoramaFinish(bool cancelled) {
  if (cancelled || !m_scene) {
    Release();
    return kOk;
  }
  Scene& scene = *m_scene;
  // The ambient light.
  scene.palettes[Scene::kLights].Add("AmbientLightResource");
  scene.lightType = 0;
  scene.lightColour = {1, 1, 1, 1};
  scene.palettes[Scene::kNodes].Add("TBAmbientLight");
  scene.hasLight = true;

  // The mesh group: one square of two triangles per face, the face number as material id.
  scene.meshes.clear();
  for (int face = 0; face < 6; ++face) {
    cubescene::Mesh mesh{};
    for (int corner = 0; corner < 4; ++corner) {
      for (int axis = 0; axis < 3; ++axis) {
        mesh.positions[corner][axis] = kFaces[face].corners[corner][axis];
        mesh.normals[corner][axis] = kFaces[face].normal[axis];
      }
      mesh.textureCoordinates[corner][0] = kTextureCorners[corner][0];
      mesh.textureCoordinates[corner][1] = kTextureCorners[corner][1];
    }
    mesh.triangles[0][0] = 0;
    mesh.triangles[0][1] = 1;
    mesh.triangles[0][2] = 2;
    mesh.triangles[1][0] = 0;
    mesh.triangles[1][1] = 2;
    mesh.triangles[1][2] = 3;
    mesh.materialId = face;
    scene.meshes.push_back(mesh);
  }
  scene.modelResource = scene.palettes[Scene::kModels].Add("Panorama Cube Resource");
  scene.palettes[Scene::kNodes].Add("Panorama Cube");
  scene.style.assign(m_shaders.begin(), m_shaders.end());
  scene.hasModel = true;

  const int result = cubescene::WriteScene(scene, m_path.ToStdString()) ? kOk : kWriteFailed;
  Release();
  return result;
}
