/*
 * Feeds os-release text to the parser and checks the field map that comes back, then runs parser,
 * version builder and support-text composer as one chain. Both the text and the build string are
 * passed in, so nothing here depends on the machine's own release.
 */
#include <gtest/gtest.h>

#include "commands/system.h"
#include "shell/gtk/gtk_platform.h"

namespace velmora::testing {
namespace {

using shell::gtk::os_version_from;
using shell::gtk::parse_os_release;

TEST(OsRelease, ReadsBareAndQuotedValues) {
  const auto fields = parse_os_release(
      "# comment\n"
      "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
      "NAME=\"Debian GNU/Linux\"\r\n"
      "VERSION_ID=\"12\"\n"
      "ID=debian\n"
      "  VARIANT='Edición \"casa\"'\n"
      "HOME_URL=\"https://www.debian.org/\\$x\"\n"
      "\n"
      "=novalue\n"
      "junk line\n");
  // The source line ends in \r\n, so this match also needs the carriage return dropped along with
  // the quotes.
  EXPECT_EQ(fields.at("NAME"), "Debian GNU/Linux");
  EXPECT_EQ(fields.at("VERSION_ID"), "12");
  EXPECT_EQ(fields.at("ID"), "debian");
  EXPECT_EQ(fields.at("VARIANT"), "Edición \"casa\"");
  EXPECT_EQ(fields.at("HOME_URL"), "https://www.debian.org/$x");
  // The comment, the blank line, the line with an empty key and the line without an equals sign
  // add no field.
  EXPECT_EQ(fields.size(), 6u);
}

TEST(OsRelease, FeedsTheSupportTextWithNameVersionAndBuild) {
  // BUILD_ID wins over the second argument unless it is missing or empty. Without VERSION_ID both
  // spaces around it stay, as in "Arch Linux  (build rolling)", and empty text falls back to the
  // name "Linux".
  const struct {
    std::string os_release;
    std::string text;
  } cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
       "Debian GNU/Linux 12 (build 6.1.0-18-amd64)"},
      {"NAME=\"Arch Linux\"\nBUILD_ID=rolling\n", "Arch Linux  (build rolling)"},
      {"NAME=Fedora\nVERSION_ID=40\nBUILD_ID=\"\"\n", "Fedora 40 (build 6.1.0-18-amd64)"},
      {"", "Linux  (build 6.1.0-18-amd64)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(commands::compose_windows(
                  os_version_from(parse_os_release(c.os_release), "6.1.0-18-amd64")),
              c.text);
  }
}

}  // namespace
}  // namespace velmora::testing
