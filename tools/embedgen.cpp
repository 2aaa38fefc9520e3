// Writes a C++ source file that holds the bytes of one input file.
// Usage: rc_embedgen <input> <output.cpp> <namespace> <symbol>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char* const kUsage = "usage: rc_embedgen <input> <output.cpp> <namespace> <symbol>\n";

}  // namespace

int main(int argc, char** argv) {
  // --help: the usage and nothing written; an option it does not know, or a
  // wrong count of arguments: the usage as an error.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg.rfind("--", 0) == 0) {
      std::fprintf(stderr, "rc_embedgen: unknown option %s\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  if (argc != 5) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "rc_embedgen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string out = "#include <span>\nnamespace " + std::string(argv[3]) + " {\nnamespace {\nconst unsigned char kData[] = {\n";
  static const char* hex = "0123456789abcdef";
  for (size_t i = 0; i < bytes.size(); ++i) {
    out += "0x";
    out += hex[bytes[i] >> 4];
    out += hex[bytes[i] & 15];
    out += (i % 20 == 19) ? ",\n" : ",";
  }
  if (bytes.empty()) out += "0";
  out += "\n};\n}  // namespace\nstd::span<const unsigned char> " + std::string(argv[4]) +
         "() { return {kData, " + std::to_string(bytes.size()) + "}; }\n}\n";
  std::ofstream o(argv[2], std::ios::binary | std::ios::trunc);
  o << out;
  return o ? 0 : 1;
}
