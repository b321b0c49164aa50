/*
 * Drives the system commands through a fake shell: a command is invoked by name with JSON
 * arguments and its reply is compared, while a fake platform records the links that would have
 * been opened. The link tests go from a table of accepted and refused URLs, through the reply for
 * a handler that fails, to the pacer and the bare link_allowed function. The support tests check
 * the composed system text as a pure function first and then inside a reply. A Host has to be
 * built over the shell and the platform before a command is invoked.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "app/host.h"
#include "commands/system.h"
#include "fake_shell.h"
#include "util/pacer.h"

namespace velmora::testing {
namespace {

using nlohmann::json;

TEST(OpenExternal, OnlyTheSupportChatAndMailLinksLeaveTheProgram) {
  const std::string chat(commands::chat_prefix());
  // The rows below are built from these two values, so a changed setting stops the test here
  // instead of turning the whole table into misleading failures.
  ASSERT_EQ(chat, "https://wa.me/");
  const std::string mail = "mailto:" + std::string(commands::support_email());
  ASSERT_EQ(mail, "mailto:soporte@velmora.app");
  const struct {
    std::string url;
    bool allowed;
  } cases[] = {
      // What the support dialog builds.
      {chat + "5215512345678", true},
      {chat + "5215512345678?text=Hola%20soporte", true},
      {chat + "5215512345678?text=Reporte%0ATipo%3A%20Sonido%0D%0A%C2%BFQu%C3%A9%3F%20(%C3%B1)",
       true},
      {chat + "1?text=", true},
      {chat + "123456789012345", true},
      {mail, true},
      {mail + "?subject=Ayuda%20con%20Velmora", true},
      {mail + "?subject=Reporte%3A%20Otro&body=L%C3%ADnea%201%0AL%C3%ADnea%202%09fin", true},
      {mail + "?body=x&subject=y", true},
      // Schemes and hosts, exact and case-sensitive.
      {"HTTPS://wa.me/5215512345678", false},
      {"https://WA.ME/5215512345678", false},
      {"MAILTO:soporte@velmora.app", false},
      {"http://wa.me/5215512345678", false},
      {"https://wa.me", false},
      {"https://wa.me.evil.test/1", false},
      {" https://wa.me/1", false},
      {"https://example.com/", false},
      {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},
      {"javascript:alert(1)", false},
      {"", false},
      // The chat link: digits only, 1 to 15 of them, only `text`.
      {chat, false},
      {chat + "?text=hola", false},
      {chat + "1234567890123456", false},
      {chat + "+5215512345678", false},
      {chat + "52 155", false},
      {chat + "52/1", false},
      {chat + "5215512345678/", false},
      {chat + "5215512345678#x", false},
      {chat + "5215512345678?text=a&text=b", false},
      {chat + "5215512345678?phone=1", false},
      {chat + "5215512345678?text=a&x=1", false},
      {chat + "5215512345678?", false},
      {chat + "5215512345678?text", false},
      // A mail to anyone else, or with anything but subject and body.
      {"mailto:", false},
      {"mailto:otro@example.com", false},
      {"mailto:soporte@velmora.app.evil.test", false},
      {"mailto:soporte@velmora.app,otro@example.com", false},
      {"mailto:SOPORTE@velmora.app", false},
      {mail + "?attach=/etc/passwd", false},
      {mail + "?subject=a&attach=/etc/passwd", false},
      {mail + "?subject=a&subject=b", false},
      {mail + "?cc=otro@example.com", false},
      {mail + "?bcc=otro@example.com", false},
      {mail + "?to=otro@example.com", false},
      {mail + "?subject=a&&body=b", false},
      {mail + "?subject=a#body=b", false},
      // Values in encoded form only, valid UTF-8.
      {mail + "?subject=dos palabras", false},
      {mail + "?subject=a&body=b=c", false},
      {mail + "?subject=%", false},
      {mail + "?subject=%4", false},
      {mail + "?subject=%G0", false},
      {mail + "?subject=%FF", false},
      {mail + "?subject=%C3", false},
      {mail + "?subject=%C0%AF", false},
      {mail + "?subject=%ED%A0%80", false},
      {chat + "1?text=%F4%90%80%80", false},
      // Control characters: raw anywhere, encoded ones beyond line breaks
      // and tabs in a body or text, any in a subject.
      {chat + "5215512345678?text=a\nb", false},
      {chat + "5215512345678\n?text=a", false},
      {chat + "5215512345678?text=a\rb", false},
      {mail + "?body=a\tb", false},
      {mail + "\n?subject=a", false},
      {std::string(mail + "?subject=a") + '\0', false},
      {mail + "?subject=a\x7f", false},
      {mail + "?subject=a%0Abcc%3Aotro%40example.com", false},
      {mail + "?subject=a%0D", false},
      {mail + "?subject=a%09b", false},
      {mail + "?body=a%00b", false},
      {mail + "?body=a%1Bb", false},
      {mail + "?body=a%7Fb", false},
      {mail + "?body=a%C2%85b", false},
      {chat + "1?text=a%00", false},
      {chat + "1?text=a%08", false},
  };

  // Each row gets a fresh shell, platform and host, so platform.opened holds what this row opened
  // and nothing from the rows before it.
  for (const auto& c : cases) {
    FakeShell shell;
    FakePlatform platform;
    app::Host host{shell, platform};
    const auto reply = shell.invoke("main", "open_external", {{"url", c.url}});
    if (c.allowed) {
      EXPECT_TRUE(ok_with(reply, nullptr)) << c.url;
      // The link must reach the platform once and byte for byte as sent, with its percent escapes
      // still encoded.
      EXPECT_EQ(platform.opened, std::vector<std::string>{c.url}) << c.url;
    } else {
      // A refusal needs both halves: the error in the reply and a platform that was not asked to
      // open anything.
      EXPECT_EQ(error_of(reply), "Enlace no permitido") << c.url;
      EXPECT_TRUE(platform.opened.empty()) << c.url;
    }
  }
}

TEST(OpenExternal, AHandlerThatCannotStartGivesTheSystemsReason) {
  FakeShell shell;
  FakePlatform platform;
  // The link itself passes the filter, so the error comes from the opening step. The reply puts
  // the system's reason after its own prefix.
  platform.open_error = "No such file or directory";
  app::Host host{shell, platform};
  EXPECT_EQ(error_of(shell.invoke("main", "open_external",
                                  {{"url", "mailto:soporte@velmora.app?subject=Ayuda"}})),
            "No se pudo abrir: No such file or directory");
}

TEST(OpenExternal, LinksArePacedSoAPageCannotStartProcessesWithoutEnd) {
  using namespace std::chrono_literals;
  // Four links within ten seconds. The times are passed in as arguments, so the test covers thirty
  // seconds without waiting or reading a real clock.
  util::Pacer pacer(4, 10s);
  const auto t0 = util::Pacer::Clock::time_point{} + 1h;
  // Accepted at 0, 100, 200 and 300 ms, which fills the window.
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(pacer.allow(t0 + i * 100ms)) << i;
  }
  EXPECT_FALSE(pacer.allow(t0 + 500ms));
  EXPECT_FALSE(pacer.allow(t0 + 9999ms));  // a refusal is not counted
  // An entry aged exactly 10 s no longer counts. Those of 100, 200 and 300 ms remain, and this one
  // makes four again.
  EXPECT_TRUE(pacer.allow(t0 + 10s));      // the first has left the window
  // At 10.05 s the entry of 100 ms is 9.95 s old and still counts, so the window is full.
  EXPECT_FALSE(pacer.allow(t0 + 10s + 50ms));
  EXPECT_TRUE(pacer.allow(t0 + 30s));
}

// The settings are the chat prefix and the mail address. An empty one must switch off its own kind
// of link while the other kind keeps working.
TEST(OpenExternal, EmptySettingsAllowNothingOfTheirKind) {
  EXPECT_FALSE(commands::link_allowed("https://wa.me/1", {"", "a@b.c"}));
  // Taken as a plain prefix, the empty text would match here and leave "1" as a valid phone
  // number.
  EXPECT_FALSE(commands::link_allowed("1", {"", "a@b.c"}));
  EXPECT_TRUE(commands::link_allowed("mailto:a@b.c", {"", "a@b.c"}));
  // With an empty address the bare scheme would equal scheme plus address, so an exact comparison
  // alone would let it through.
  EXPECT_FALSE(commands::link_allowed("mailto:", {"https://wa.me/", ""}));
  EXPECT_FALSE(commands::link_allowed("mailto:?subject=x", {"https://wa.me/", ""}));
  EXPECT_TRUE(commands::link_allowed("https://wa.me/1", {"https://wa.me/", ""}));
}

// From build 22000 on, the first "Windows 10" in the name becomes "Windows 11"; 21999 leaves it
// alone. The build must read as a whole 32-bit unsigned number, with a plus sign allowed:
// "22631a", "-22631", " 22631" and "4294967296" change nothing. Blanks at the start of the text
// are dropped, while the double space left by an empty release stays. Without a version the answer
// is plain "Windows".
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
  // This answer rests on the default name and version of the fake platform.
  EXPECT_TRUE(ok_with(shell.invoke("main", "support_info"),
                      {{"equipo", "SALA-1"}, {"windows", "Windows 11 Pro 23H2 (build 22631)"}}));
  // Changed after the first answer and under the same host: the second reply must follow, so
  // neither value may be kept from the first. An empty name is passed on as an empty text, and an
  // argument the command does not know is no error.
  platform.name = "";
  platform.version = std::nullopt;
  EXPECT_TRUE(ok_with(shell.invoke("main", "support_info", {{"ignored", 1}}),
                      {{"equipo", ""}, {"windows", "Windows"}}));
}

}  // namespace
}  // namespace velmora::testing
