#pragma once
// Finding the files a project names after the project or its pictures have moved. The resolution
// procedure (ResolveProjectPaths) tries a fixed list of candidate paths on one element through a
// missing-file handler, and when none works asks whoever listens for a replacement: a
// CtbShotNotFoundNotifier (domain 1000007) for a shot's image, a CtbFileNotFoundNotifier (domain
// 1000008) for a texture's file. A subscriber answers in place: it puts the replacement's path into
// the notifier's file name and sets its replaced flag. Unanswered, the file stays missing.
#include "core/CtbNotifier.h"
#include "core/CtbString.h"

class CsgFileTexture;
class CtbDatabase;
class CtbElementNamed;
class CtbShot;

class CtbShotNotFoundNotifier : public CtbNotifier {
 public:
  static constexpr int32_t kDomain = 1000007;
  explicit CtbShotNotFoundNotifier(const CtbString& file) : CtbNotifier(kDomain, 0), fileName(file) {}
  CtbString fileName;
  bool replaced = false;
};

class CtbFileNotFoundNotifier : public CtbNotifier {
 public:
  static constexpr int32_t kDomain = 1000008;
  explicit CtbFileNotFoundNotifier(const CtbString& file) : CtbNotifier(kDomain, 0), fileName(file) {}
  CtbString fileName;
  bool replaced = false;
};

// One element whose file is looked for. ReplaceFile puts a candidate path into the element and
// answers whether the element now has its picture (true: found). CheckFiles asks for a replacement
// of the named file and applies it; it answers true when the file is STILL MISSING, false when a
// replacement was applied and works.
class CtbCheckFileHandler {
 public:
  explicit CtbCheckFileHandler(CtbElementNamed*) {}
  virtual ~CtbCheckFileHandler() = default;
  virtual bool ReplaceFile(const CtbString& path) = 0;
  virtual bool CheckFiles(const CtbString& fileName) = 0;
};

// A shot's image: a single picture, or the six faces of a cube shot as a numbered or lettered
// sequence.
class CtbShotCheckFileHandler : public CtbCheckFileHandler, public CtbPublisher {
 public:
  explicit CtbShotCheckFileHandler(CtbElementNamed* shot);
  bool ReplaceFile(const CtbString& path) override;
  bool CheckFiles(const CtbString& fileName) override;
  // What a replacement picture is for: 2 the six faces of a cube (its name ends in "_f".."_d", or
  // in " 1".." 6" when all six numbered files exist; `path` then becomes the faces' pattern), 3 a
  // sphere (a picture twice as wide as high), 4 a cylinder (any other picture, or none).
  static int AnalyseReplacement(CtbString& path);

 private:
  CtbShot* m_shot;
};

// A texture's file.
class CtbTextureCheckFileHandler : public CtbCheckFileHandler, public CtbPublisher {
 public:
  explicit CtbTextureCheckFileHandler(CtbElementNamed* texture);
  bool ReplaceFile(const CtbString& path) override;
  bool CheckFiles(const CtbString& fileName) override;

 private:
  CsgFileTexture* m_texture;
};

// The resolution procedure. With name the stored path's file name, it tries: the stored path's own
// folder (when it is absolute) with name; the stored path resolved against the file being read
// (`loadedPath`), then against the path the project recorded (`savedPath`); the folders of those two
// with name; "../Tutorial/" beside the program with name. Then it asks for a replacement. True when
// the file was found or replaced. A file found anywhere but where the project names it (its stored
// path, absolute or relative to the file being read) marks the database's files relocated, so the
// project counts as changed.
bool ResolveProjectPaths(CtbCheckFileHandler& handler, CtbDatabase& database, const CtbString& loadedPath,
                         const CtbString& savedPath, const CtbString& storedPath);
