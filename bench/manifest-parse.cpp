// Reading a hostile 1 MiB update manifest: how long the parse takes for the
// shapes that cost a JSON reader most. Prints figures only.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "update/manifest.h"

namespace {

constexpr std::size_t kSize = velmora::update::kMaxManifestBytes;

// A valid manifest whose member "x" fills it up to the limit with `unit`.
std::string manifest_with(const std::string& unit, const std::string& sep) {
  const std::string head =
      R"({"version":"1.2.0","url":"https://u.test/v.bin","signature":"QUFBQQ==","x":[)";
  const std::string tail = "]}";
  std::string text = head;
  while (text.size() + sep.size() + unit.size() + tail.size() <= kSize) {
    if (text.size() > head.size()) {
      text += sep;
    }
    text += unit;
  }
  return text + tail;
}

double median_ms(const std::string& text, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    try {
      velmora::update::parse_manifest(text, "linux-x86_64");
    } catch (const velmora::update::ManifestError&) {
      // refused is an answer too; the time is what counts here
    }
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  const struct {
    const char* name;
    std::string text;
  } shapes[] = {
      {"empty objects {} ", manifest_with("{}", ",")},
      {"empty arrays []  ", manifest_with("[]", ",")},
      {"nested 14 deep   ", manifest_with(std::string(14, '[') + std::string(14, ']'), ",")},
      {"numbers          ", manifest_with("1", ",")},
      {"one long string  ", manifest_with("\"" + std::string(kSize - 120, 'a') + "\"", ",")},
  };
  std::printf("update manifest parse, %zu bytes, median of 5 runs\n", kSize);
  for (const auto& shape : shapes) {
    std::printf("  %s %8.1f ms\n", shape.name, median_ms(shape.text, 5));
  }
  return 0;
}
