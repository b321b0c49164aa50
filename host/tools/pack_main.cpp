// velmora-pack OUT [--dir PREFIX=DIR]... [--file STOREPATH=FILE]...
// Writes the packed page store to OUT and prints its file count and ratio.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "packer.h"

namespace {

// Splits at the first `=`, so the path may hold more of them: `a=b=c` gives `a` and `b=c`. Either
// side may be empty, but an argument without `=` throws.
std::pair<std::string, std::string> split_pair(const std::string& arg) {
  const auto eq = arg.find('=');
  if (eq == std::string::npos) {
    throw std::runtime_error("expected KEY=PATH, got " + arg);
  }
  return {arg.substr(0, eq), arg.substr(eq + 1)};
}

}  // namespace

int main(int argc, char** argv) {
  using velmora::tools::Source;
  try {
    if (argc < 2) {
      throw std::runtime_error("usage: velmora-pack OUT [--dir PREFIX=DIR] [--file PATH=FILE]");
    }
    std::vector<Source> sources;
    for (int i = 2; i + 1 < argc; i += 2) {
      const std::string flag = argv[i];
      const auto [key, value] = split_pair(argv[i + 1]);
      if (flag == "--dir") {
        // The key goes in front of each relative path as it stands, with no slash added:
        // `games/=out` turns `out/a.js` into `games/a.js`. For `--file` the key is the whole store
        // path.
        auto found = velmora::tools::sources_under(value, key);
        sources.insert(sources.end(), found.begin(), found.end());
      } else if (flag == "--file") {
        sources.push_back({key, value});
      } else {
        throw std::runtime_error("unknown option " + flag);
      }
    }
    velmora::tools::PackStats stats;
    const auto blob = velmora::tools::pack(sources, stats);
    // Opened after `pack` has returned, because opening truncates: an unreadable source or a
    // duplicate path leaves an earlier file at this path as it was.
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(blob.data()),
              static_cast<std::streamsize>(blob.size()));
    if (!out) {
      throw std::runtime_error(std::string("cannot write ") + argv[1]);
    }
    // Packed size over original, so lower is better: 100 KiB stored as 25 KiB prints 25.0%. With
    // no input bytes it is 1.0, which avoids 0/0.
    const double ratio = stats.original_bytes == 0 ? 1.0
                                                   : static_cast<double>(stats.packed_bytes) /
                                                         static_cast<double>(stats.original_bytes);
    std::printf(
        "page store: %zu files (%zu different contents, %zu of them kept as they are), "
        "%.1f KiB -> %.1f KiB (compression ratio %.1f%%)\n",
        stats.files, stats.distinct, stats.kept, static_cast<double>(stats.original_bytes) / 1024.0,
        static_cast<double>(stats.packed_bytes) / 1024.0, ratio * 100.0);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "velmora-pack: " << e.what() << '\n';
    return 1;
  }
}
