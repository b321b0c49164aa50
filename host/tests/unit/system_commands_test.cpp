#include <gtest/gtest.h>

#include "app/host.h"
#include "commands/system.h"
#include "fake_shell.h"

namespace velmora::testing {
namespace {

using nlohmann::json;

TEST(OpenExternal, OnlyChatLinksAndNewMailLeaveTheProgram) {
  const std::string chat(commands::chat_prefix());
  ASSERT_EQ(chat, "https://wa.me/");
  const struct {
    std::string url;
    bool allowed;
  } cases[] = {
      {chat + "5215512345678", true},
      {chat + "5215512345678?text=Hola%20soporte", true},
      {"mailto:soporte@example.com?subject=Ayuda&body=Hola", true},
      {"mailto:", true},
      {"HTTPS://wa.me/5215512345678", false},
      {"https://WA.ME/5215512345678", false},
      {"MAILTO:soporte@example.com", false},
      {"http://wa.me/5215512345678", false},
      {"https://wa.me", false},
      {"https://wa.me.evil.test/1", false},
      {" https://wa.me/1", false},
      {"https://example.com/", false},
      {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},
      {"javascript:alert(1)", false},
      {"", false},
  };

  for (const auto& c : cases) {
    FakeShell shell;
    FakePlatform platform;
    app::Host host{shell, platform};
    const auto reply = shell.invoke("main", "open_external", {{"url", c.url}});
    if (c.allowed) {
      EXPECT_TRUE(ok_with(reply, nullptr)) << c.url;
      EXPECT_EQ(platform.opened, std::vector<std::string>{c.url}) << c.url;
    } else {
      EXPECT_EQ(error_of(reply), "Enlace no permitido") << c.url;
      EXPECT_TRUE(platform.opened.empty()) << c.url;
    }
  }
}

TEST(OpenExternal, AHandlerThatCannotStartGivesTheSystemsReason) {
  FakeShell shell;
  FakePlatform platform;
  platform.open_error = "No such file or directory";
  app::Host host{shell, platform};
  EXPECT_EQ(error_of(shell.invoke("main", "open_external", {{"url", "mailto:a@b.c"}})),
            "No se pudo abrir: No such file or directory");
}

TEST(OpenExternal, AnEmptyChatPrefixAllowsNoWebAddress) {
  EXPECT_FALSE(commands::link_allowed("https://wa.me/1", ""));
  EXPECT_TRUE(commands::link_allowed("mailto:x", ""));
}

TEST(SupportInfo, ComposesTheSystemText) {
  using shell::OsVersion;
  const struct {
    std::optional<OsVersion> version;
    std::string text;
  } cases[] = {
      {OsVersion{"Windows 10 Pro", "23H2", "22631"}, "Windows 11 Pro 23H2 (build 22631)"},
      {OsVersion{"Windows 10 Home", "22H2", "19045"}, "Windows 10 Home 22H2 (build 19045)"},
      {OsVersion{"Windows 10 Pro", "21H2", "22000"}, "Windows 11 Pro 21H2 (build 22000)"},
      {OsVersion{"Windows 10 Pro", "21H2", "21999"}, "Windows 10 Pro 21H2 (build 21999)"},
      {OsVersion{"Windows 10 Pro", "", "+22631"}, "Windows 11 Pro  (build +22631)"},
      {OsVersion{"Windows 10 Pro", "x", "22631a"}, "Windows 10 Pro x (build 22631a)"},
      {OsVersion{"Windows 10 Pro", "x", "-22631"}, "Windows 10 Pro x (build -22631)"},
      {OsVersion{"Windows 10 Pro", "x", " 22631"}, "Windows 10 Pro x (build  22631)"},
      {OsVersion{"Windows 10 Pro", "x", "4294967295"}, "Windows 11 Pro x (build 4294967295)"},
      {OsVersion{"Windows 10 Pro", "x", "4294967296"}, "Windows 10 Pro x (build 4294967296)"},
      {OsVersion{"Windows 10 Pro Windows 10", "x", "22631"},
       "Windows 11 Pro Windows 10 x (build 22631)"},
      {OsVersion{"", "", ""}, "(build )"},
      {OsVersion{"  Debian GNU/Linux", "12", "6.1.0-18-amd64"},
       "Debian GNU/Linux 12 (build 6.1.0-18-amd64)"},
      {std::nullopt, "Windows"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(commands::compose_windows(c.version), c.text);
  }
}

TEST(SupportInfo, AnswersWithThePcRecord) {
  FakeShell shell;
  FakePlatform platform;
  app::Host host{shell, platform};
  EXPECT_TRUE(ok_with(shell.invoke("main", "support_info"),
                      {{"equipo", "SALA-1"}, {"windows", "Windows 11 Pro 23H2 (build 22631)"}}));
  platform.name = "";
  platform.version = std::nullopt;
  EXPECT_TRUE(ok_with(shell.invoke("main", "support_info", {{"ignored", 1}}),
                      {{"equipo", ""}, {"windows", "Windows"}}));
}

}  // namespace
}  // namespace velmora::testing
