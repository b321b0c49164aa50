/*
 * Runs parse_options over tables of argument lists: accepted ones must give the expected mode and
 * port, refused ones no options and a non-empty error.
 */
#include <gtest/gtest.h>

#include "app/cli.h"

namespace {

using velmora::app::Options;
using velmora::app::parse_options;

TEST(CommandLine, ValidLines) {
  struct Case {
    std::vector<std::string> args;
    Options::Mode mode;
    // Empty when the line names no port, which must stay distinct from an explicit 0.
    std::optional<int> port;
  };
  const std::vector<Case> cases = {
      {{}, Options::Mode::kLauncher, std::nullopt},
      {{"--version"}, Options::Mode::kVersion, std::nullopt},
      {{"--help"}, Options::Mode::kHelp, std::nullopt},
      {{"-h"}, Options::Mode::kHelp, std::nullopt},
      {{"--serve"}, Options::Mode::kServe, std::nullopt},
      {{"--serve", "--port", "9000"}, Options::Mode::kServe, 9000},
      {{"--port", "0", "--serve"}, Options::Mode::kServe, 0},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto options = parse_options(c.args, error);
    // Leaves the test on a refusal, before `options` is dereferenced.
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->mode, c.mode);
    EXPECT_EQ(options->port, c.port);
  }
}

TEST(CommandLine, InvalidLinesExplainThemselves) {
  // A missing value, text, a number above 65535, a negative one, digits with a letter, a port
  // without --serve, and an unknown flag.
  const std::vector<std::vector<std::string>> cases = {
      {"--serve", "--port"},
      {"--serve", "--port", "x"},
      {"--serve", "--port", "70000"},
      {"--serve", "--port", "-1"},
      {"--serve", "--port", "8a"},
      {"--port", "80"},
      {"--bogus"},
  };
  for (const auto& args : cases) {
    std::string error;
    EXPECT_FALSE(parse_options(args, error).has_value()) << args.back();
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
