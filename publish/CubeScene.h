#pragma once
// The stand-in for the 3D-web toolkit that the cube saver drives. The real toolkit is not
// available on this platform, so this records what the saver builds (palettes of named materials,
// textures, shaders, light resources, model resources and nodes; a mesh group; one model with its
// style) and writes it as a small container of our own instead of a 3D-web file:
//
//   "VQC3"  magic, then a 32-bit version (1); every number big-endian
//   chunks, each a 4-character tag, a 32-bit length and that many bytes:
//     'SCEN'  the scene summary as UTF-8 text, one fact per line (quality, palettes with their
//             entries by index and name, shaders, light, model and its style)
//     'MESH'  the mesh group: a 32-bit mesh count; per mesh a 32-bit material id, 4 positions,
//             4 normals (3 floats each), 4 texture coordinates (2 floats each) and 2 triangles
//             (3 32-bit corner indices each)
//     'TEXR'  one per texture, in palette order: 32-bit palette index, width, height, then the
//             texture as a baseline JPEG at the texture's quality, upright
//
// Palette entry 0 is each palette's default entry, as in the toolkit, so entries added by a
// caller get indexes from 1.
#include <cstdint>
#include <string>
#include <vector>

namespace cubescene {

struct Colour {
  float red, green, blue, alpha;
};

struct Material {
  Colour colours[3];
};

// A texture: its image description and the pixels as the toolkit takes them (rows from the last to
// the first, three bytes per pixel in blue, green, red order).
struct Texture {
  int32_t width = 0;
  int32_t height = 0;
  int32_t format = 0;
  int32_t quality = 0;
  std::vector<uint8_t> pixels;
};

struct Shader {
  int32_t materialIndex = 0;
  int32_t textureIndex = 0;
  uint32_t layer = 0;
  int32_t mode = 0;
  uint32_t enableFlags = 0;
};

struct Mesh {
  float positions[4][3];
  float normals[4][3];
  float textureCoordinates[4][2];
  int32_t triangles[2][3];
  int32_t materialId = 0;
};

// One palette: named entries, each holding the index of an object of the palette's kind (or -1).
struct Palette {
  std::string defaultName;
  std::vector<std::string> names;
  std::vector<int32_t> objects;
  // Adds a named entry and answers its index.
  int32_t Add(const std::string& name);
  int32_t Find(const std::string& name) const;
};

// The scene graph with its palettes, numbered as the toolkit numbers them: 0 light resources,
// 1 materials, 2 model resources, 3 shaders, 4 textures, 6 nodes (entry 0 of the nodes is the world).
struct Scene {
  enum PaletteId { kLights = 0, kMaterials = 1, kModels = 2, kShaders = 3, kTextures = 4, kNodes = 6, kPaletteCount = 7 };
  Scene();
  Palette palettes[kPaletteCount];
  std::vector<Material> materials;
  std::vector<Texture> textures;
  std::vector<Shader> shaders;
  std::vector<Mesh> meshes;
  // The ambient light: its resource type and colour, and its node's parent (the world, 0).
  bool hasLight = false;
  int32_t lightType = 0;
  Colour lightColour{0, 0, 0, 0};
  // The model node's resource index and its style (one shader index per face).
  bool hasModel = false;
  int32_t modelResource = 0;
  std::vector<int32_t> style;
  int32_t textureQuality = 0;
};

// Writes the scene as the container above, beside the path and renamed over it when complete.
// False when any write fails (the path then keeps what it held).
bool WriteScene(const Scene& scene, const std::string& path);

}  // namespace cubescene
