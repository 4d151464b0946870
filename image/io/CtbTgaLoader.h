#pragma once
// Loader of Truevision TGA files: colour-mapped (8-bit indexes), true-colour (16, 24 and 32 bits) and
// grey (8 bits) images, raw or run-length encoded, stored bottom row first or top row first, left to
// right or right to left. Raw files of these kinds are also read as rectangles, by seeking over the
// rows and columns outside them.
//
// Colour-mapped files give colour images; the header's first-entry index is honoured, so index i
// selects map entry i - first, and an index outside the map gives black. 16-bit pixels widen their
// 5-bit channels to 8 bits; 32-bit files give RGBA images. Files whose pixel depth does not match
// their image type (16-bit indexes, 16-bit grey) and colour maps of unknown entry sizes are refused,
// as is every file that ends before its last pixel.
#include "image/io/CptbLoader.h"
#include "image/io/CtbTgaFormat.h"

class TGALoader : public CptbLoader {
public:
  // True when the file ends with a TGA 2.0 footer, or when its third byte is one of the six image
  // types. The second test is weak, which is why TGA comes late in the probe order.
  bool Probe(FILE* file, const unsigned char* header, const char* path) override;
  CtbImage* Load(FILE* file) override;
  CtbImage* LoadRegion(FILE* file, int x, int y, int w, int h) override;

  // Reads the footer and the extension area it points at into the records; false when the file has
  // no TGA 2.0 footer, no extension area, or ends before the area does.
  bool ReadExtensionArea(FILE* file);

  // The records of the last file read.
  const tga::Header& GetHeader() const { return m_header; }
  const tga::Footer& GetFooter() const { return m_footer; }
  const tga::ExtensionArea& GetExtensionArea() const { return m_extension; }

private:
  void ClearRecords();
  // Reads the 18-byte header from the start of the file and sets the orientation flags.
  bool ReadHeader(FILE* file);
  bool ReadFooter(FILE* file);

  tga::Header m_header;
  tga::Footer m_footer;
  tga::ExtensionArea m_extension;
  bool m_mirror = false;  // columns stored right to left
  bool m_flip = false;    // rows stored top first
};
