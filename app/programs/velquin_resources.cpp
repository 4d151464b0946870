// Writes the files the wizard reads beside itself, into the folder given:
// - "QZ_Velquin.strings", the message texts (the built-in English ones), one "<id> <text>" a
//   line with line feeds written as "\n";
// - "custom.ico", the window's icon at 32 and 16 pixels.
// Ends with 0 when both were written.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/CbrevResources.h"
#include "core/CtbBuiltInMessages.h"
#include "platform/PlatIcon.h"

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// One icon picture as the icon file stores it: a 32-bit bitmap header, the pixels bottom up as
// blue, green, red, alpha, and the 1-bit mask (set where the picture is transparent).
std::vector<uint8_t> IconImage(const plat::Icon& icon) {
  std::vector<uint8_t> out;
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(icon.width));
  Put32(out, static_cast<uint32_t>(icon.height * 2));
  Put16(out, 1);
  Put16(out, 32);
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  for (int y = icon.height - 1; y >= 0; --y) {
    for (int x = 0; x < icon.width; ++x) Put32(out, icon.Pixel(x, y));
  }
  const int maskRow = ((icon.width + 31) / 32) * 4;
  for (int y = icon.height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(static_cast<size_t>(maskRow), 0);
    for (int x = 0; x < icon.width; ++x) {
      if ((icon.Pixel(x, y) >> 24) == 0) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

bool WriteIcon(const std::string& path) {
  std::vector<std::unique_ptr<plat::Icon>> icons;
  for (int size : {32, 16}) {
    if (auto icon = plat::LoadIconResource(128, size)) icons.push_back(std::move(icon));
  }
  if (icons.empty()) return false;
  std::vector<uint8_t> file;
  Put16(file, 0);
  Put16(file, 1);
  Put16(file, static_cast<uint32_t>(icons.size()));
  std::vector<std::vector<uint8_t>> images;
  for (const auto& icon : icons) images.push_back(IconImage(*icon));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(icons.size());
  for (size_t i = 0; i < icons.size(); ++i) {
    file.push_back(static_cast<uint8_t>(icons[i]->width));
    file.push_back(static_cast<uint8_t>(icons[i]->height));
    file.push_back(0);
    file.push_back(0);
    Put16(file, 1);
    Put16(file, 32);
    Put32(file, static_cast<uint32_t>(images[i].size()));
    Put32(file, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out.flush());
}

bool WriteStrings(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "// Velquin's message texts: <id> <text>; \\n is a line feed.\n";
  for (const CtbBuiltInMessage& message : BuiltInMessages()) {
    std::string text;
    for (const char* c = message.text; *c; ++c) {
      if (*c == '\n') text += "\\n";
      else if (*c != '\r') text += *c;
    }
    out << message.id << ' ' << text << '\n';
  }
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velquin_resources FOLDER\n");
    return 2;
  }
  RegisterWizardResources();
  const std::string folder = argv[1];
  const bool strings = WriteStrings(folder + "/QZ_Velquin.strings");
  const bool icon = WriteIcon(folder + "/custom.ico");
  if (!strings) std::fprintf(stderr, "velquin_resources: cannot write the message texts in %s\n", folder.c_str());
  if (!icon) std::fprintf(stderr, "velquin_resources: cannot write the icon in %s\n", folder.c_str());
  return strings && icon ? 0 : 1;
}
