#pragma once
// The last place of the probe order: files that no built-in loader recognises were handed to the
// platform's image importer. This platform has no such importer, so the loader recognises nothing and
// the registry answers null for those files.
#include "image/io/CptbLoader.h"

class QTLoader : public CptbLoader {
public:
  // Always false: there is no importer to ask.
  bool Probe(FILE* file, const unsigned char* header, const char* path) override;
  // Never reached after a successful probe; null.
  CtbImage* Load(FILE* file) override;
};
