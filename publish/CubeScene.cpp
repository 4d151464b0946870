#include "publish/CubeScene.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <sstream>

#include "platform/PlatReplacingFile.h"
#include "platform/QtMovieAtoms.h"
#include "platform/QtMovieCodecs.h"

namespace cubescene {

namespace {

const char* const kPaletteNames[Scene::kPaletteCount] = {"lights", "materials", "models", "shaders",
                                                         "textures", "palette5", "nodes"};

void Chunk(plat::QtByteWriter& out, const char (&tag)[5], const std::vector<uint8_t>& data) {
  out.U32(plat::QtFourCC(tag));
  out.U32(uint32_t(data.size()));
  out.Bytes(data);
}

std::string SceneSummary(const Scene& scene) {
  std::ostringstream text;
  text << "quality " << scene.textureQuality << "\n";
  for (int p = 0; p < Scene::kPaletteCount; ++p) {
    const Palette& palette = scene.palettes[p];
    if (palette.names.empty() && palette.defaultName.empty()) continue;
    text << "palette " << kPaletteNames[p] << " 0 " << palette.defaultName << "\n";
    for (size_t i = 0; i < palette.names.size(); ++i)
      text << "palette " << kPaletteNames[p] << " " << i + 1 << " " << palette.names[i] << "\n";
  }
  for (size_t i = 0; i < scene.shaders.size(); ++i) {
    const Shader& s = scene.shaders[i];
    text << "shader " << i << " material " << s.materialIndex << " texture " << s.textureIndex << " flags "
         << s.enableFlags << "\n";
  }
  if (scene.hasLight) text << "light ambient type " << scene.lightType << " parent world\n";
  if (scene.hasModel) {
    text << "model resource " << scene.modelResource << " parent world style";
    for (int32_t shader : scene.style) text << " " << shader;
    text << "\n";
  }
  return text.str();
}

std::vector<uint8_t> MeshChunk(const Scene& scene) {
  plat::QtByteWriter out;
  out.U32(uint32_t(scene.meshes.size()));
  for (const Mesh& mesh : scene.meshes) {
    out.I32(mesh.materialId);
    for (const auto& p : mesh.positions)
      for (float v : p) out.F32(v);
    for (const auto& n : mesh.normals)
      for (float v : n) out.F32(v);
    for (const auto& t : mesh.textureCoordinates)
      for (float v : t) out.F32(v);
    for (const auto& triangle : mesh.triangles)
      for (int32_t v : triangle) out.I32(v);
  }
  return std::move(out.Data());
}

// The texture as an upright JPEG: its rows are stored from the last to the first.
bool TextureChunk(const Texture& texture, int32_t index, std::vector<uint8_t>* chunk) {
  if (texture.width <= 0 || texture.height <= 0 ||
      texture.pixels.size() != size_t(texture.width) * size_t(texture.height) * 3)
    return false;
  std::vector<const uint8_t*> rows(size_t(texture.height));
  const size_t rowBytes = size_t(texture.width) * 3;
  for (int32_t y = 0; y < texture.height; ++y)
    rows[size_t(y)] = texture.pixels.data() + rowBytes * size_t(texture.height - 1 - y);
  plat::QtPixMap pixels{rows.data(), texture.width, texture.height, plat::kQtPixelFormat24};
  std::vector<uint8_t> jpeg;
  const int32_t quality = int32_t(std::lround(texture.quality * 1023.0 / 100.0));
  if (plat::QtCompressImage(pixels, plat::QtLongRect{0, 0, texture.height, texture.width}, quality,
                            plat::kQtJpegCodecType, 24, &jpeg, nullptr) != plat::kQtNoError)
    return false;
  plat::QtByteWriter out;
  out.I32(index);
  out.I32(texture.width);
  out.I32(texture.height);
  out.Bytes(jpeg);
  *chunk = std::move(out.Data());
  return true;
}

}  // namespace

int32_t Palette::Add(const std::string& name) {
  names.push_back(name);
  objects.push_back(-1);
  return int32_t(names.size());
}

int32_t Palette::Find(const std::string& name) const {
  if (name == defaultName) return 0;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return int32_t(i + 1);
  return -1;
}

Scene::Scene() {
  palettes[kLights].defaultName = "DefaultLight";
  palettes[kMaterials].defaultName = "DefaultMaterial";
  palettes[kModels].defaultName = "DefaultModel";
  palettes[kShaders].defaultName = "DefaultShader";
  palettes[kTextures].defaultName = "DefaultTexture";
  palettes[kNodes].defaultName = "World";
}

bool WriteScene(const Scene& scene, const std::string& path) {
  plat::QtByteWriter out;
  out.U32(plat::QtFourCC("VQC3"));
  out.U32(1);
  std::string summary = SceneSummary(scene);
  Chunk(out, "SCEN", std::vector<uint8_t>(summary.begin(), summary.end()));
  Chunk(out, "MESH", MeshChunk(scene));
  const Palette& textures = scene.palettes[Scene::kTextures];
  for (size_t i = 0; i < textures.objects.size(); ++i) {
    const int32_t object = textures.objects[i];
    if (object < 0 || size_t(object) >= scene.textures.size()) continue;
    std::vector<uint8_t> chunk;
    if (!TextureChunk(scene.textures[size_t(object)], int32_t(i + 1), &chunk)) return false;
    Chunk(out, "TEXR", chunk);
  }

  const std::vector<uint8_t>& data = out.Data();
  return plat::ReplaceFileContents(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()))
      .empty();
}

}  // namespace cubescene
