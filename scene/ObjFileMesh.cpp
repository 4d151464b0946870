#include "scene/ObjFileMesh.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/CtbString.h"

namespace {

// Longer words are consumed whole but kept as unusable: no keyword or number is that long.
constexpr size_t kMaxWordLength = 256;

// The file's words, one at a time, with one word of look-ahead that a number reader may give back.
class WordReader {
 public:
  explicit WordReader(FILE* file) : file_(file) {}

  // The next word; false at the end of the file.
  bool Next(std::string& word, bool& overlong) {
    if (hasPending_) {
      word.swap(pending_);
      overlong = pendingOverlong_;
      hasPending_ = false;
      return true;
    }
    word.clear();
    overlong = false;
    int c = std::fgetc(file_);
    while (c != EOF && IsSpace(c)) c = std::fgetc(file_);
    if (c == EOF) return false;
    while (c != EOF && !IsSpace(c)) {
      if (word.size() < kMaxWordLength) {
        word.push_back(static_cast<char>(c));
      } else {
        overlong = true;
      }
      c = std::fgetc(file_);
    }
    return true;
  }

  // The word (or what is left of one) is read again by the next call of Next.
  void GiveBack(std::string word, bool overlong) {
    pending_ = std::move(word);
    pendingOverlong_ = overlong;
    hasPending_ = true;
  }

 private:
  static bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

  FILE* file_;
  std::string pending_;
  bool pendingOverlong_ = false;
  bool hasPending_ = false;
};

// Reads up to count single-precision numbers as a formatted read would: the first word that does
// not start with a number ends the reading and is given back, and so is the rest of a word after its
// number. Numbers not read stay 0.
void ReadNumbers(WordReader& reader, double* values, int count) {
  std::string word;
  bool overlong = false;
  for (int k = 0; k < count; ++k) {
    if (!reader.Next(word, overlong)) return;
    if (overlong) {
      reader.GiveBack(word, overlong);
      return;
    }
    char* end = nullptr;
    const float value = std::strtof(word.c_str(), &end);
    const size_t used = static_cast<size_t>(end - word.c_str());
    if (used == 0) {
      reader.GiveBack(word, false);
      return;
    }
    values[k] = value;
    if (used < word.size()) reader.GiveBack(word.substr(used), false);
  }
}

// The 0-based number of a face corner word "v", "v/t" or "v/t/n" (or "v//n"): the decimal number
// before the first '/', minus 1. A word without one, or one too large for an int, gives -1 or a
// number that the range check refuses.
long CornerNumber(const std::string& word, bool overlong) {
  if (overlong) return -1;
  const std::string head = word.substr(0, word.find('/'));
  errno = 0;
  char* end = nullptr;
  const long number = std::strtol(head.c_str(), &end, 10);
  if (errno == ERANGE || number > INT_MAX || number < INT_MIN) return -1;
  return number - 1;
}

}  // namespace

bool ObjFileReadMesh(ObjFileMesh& mesh, const CtbString& path) {
  mesh.triangles.clear();
  mesh.positions.clear();
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.ToStdString().c_str(), "r"), &std::fclose);
  if (file == nullptr) {
    std::fputs("The file was not opened\n", stdout);
    return false;
  }

  // Corner numbers as read; those outside the positions are only known once the file has ended.
  std::vector<std::array<long, 3>> corners;
  WordReader reader(file.get());
  std::string word;
  bool overlong = false;
  while (reader.Next(word, overlong)) {
    if (overlong) continue;
    if (word == "v") {
      double xyz[3] = {0, 0, 0};
      ReadNumbers(reader, xyz, 3);
      mesh.positions.emplace_back(xyz[0], xyz[1], xyz[2]);
    } else if (word == "f") {
      std::array<long, 3> face = {-1, -1, -1};
      for (long& corner : face) {
        std::string cornerWord;
        bool cornerOverlong = false;
        if (!reader.Next(cornerWord, cornerOverlong)) break;
        corner = CornerNumber(cornerWord, cornerOverlong);
      }
      corners.push_back(face);
    }
  }

  const long count = static_cast<long>(mesh.positions.size());
  for (const std::array<long, 3>& face : corners) {
    bool inside = true;
    for (long corner : face) inside = inside && corner >= 0 && corner < count;
    if (inside) mesh.triangles.push_back({static_cast<int>(face[0]), static_cast<int>(face[1]), static_cast<int>(face[2])});
  }
  return true;
}
