// Makes the window's pictures: writes them as files into a folder (to look at, and the
// installed program's icons) and as a C++ source that embeds their bytes in the program.
// Usage: make_pictures <picture folder> <generated .cpp>
// Deterministic: the same pictures on every run.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/pictures/Emblem.h"
#include "tools/pictures/Encoders.h"
#include "tools/pictures/Skin.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  return WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// `const unsigned char name[] = {...};` with its size beside it.
std::string CArray(const std::string& name, const Bytes& bytes) {
  std::string text =
      "extern const unsigned char " + name + "[];\nconst unsigned char " + name + "[] = {";
  char hex[8];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text += i % 16 == 0 ? "\n    " : " ";
    std::snprintf(hex, sizeof hex, "0x%02x,", bytes[i]);
    text += hex;
  }
  text += "\n};\nextern const unsigned long " + name + "Size;\nconst unsigned long " + name +
          "Size = " + std::to_string(bytes.size()) + ";\n\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_pictures <picture folder> <generated .cpp>\n");
    return 2;
  }
  const std::string folder = argv[1];
  using namespace pictures;

  const Bytes skin = EncodeBmp24(MakeSkin());
  const Bytes emblem = EncodeBmp24(MakeEmblem(32, Tint::OrangeYellow));
  const Bytes emblemPng = EncodePngRgba(MakeEmblemWithAlpha(32));
  std::vector<Bytes> small;
  for (int t = 0; t < kTints; ++t) small.push_back(EncodeBmp24(MakeEmblem(16, Tint(t))));

  bool ok = WriteFile(folder + "/skin.bmp", skin) && WriteFile(folder + "/emblem.bmp", emblem) &&
            WriteFile(folder + "/emblem.png", emblemPng) &&
            WriteFile(folder + "/emblem.ico", EncodeIcoWithPng(emblemPng, 32, 32));
  for (int t = 0; t < kTints; ++t)
    ok = ok && WriteFile(folder + "/emblem16-" + std::to_string(t) + ".bmp", small[t]);
  // The desktop's icons of the installed program, one per icon theme size.
  for (int size : {16, 32, 48, 128, 256})
    ok = ok && WriteFile(folder + "/icon-" + std::to_string(size) + ".png",
                         EncodePngRgba(MakeEmblemWithAlpha(size)));
  ok = ok && WriteFile(folder + "/icon.svg", EmblemSvg());

  std::string source =
      "// Made by tools/pictures (make_pictures): the window's pictures as file bytes.\n"
      "namespace ui::picture_bytes {\n\n";
  source +=
      CArray("kSkinBmp", skin) + CArray("kEmblemBmp", emblem) + CArray("kEmblemPng", emblemPng);
  for (int t = 0; t < kTints; ++t) source += CArray("kEmblem16Bmp" + std::to_string(t), small[t]);
  source += "}  // namespace ui::picture_bytes\n";
  ok = ok && WriteFile(argv[2], source);
  return ok ? 0 : 1;
}
