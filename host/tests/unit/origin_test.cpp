/*
 * Checks which addresses inside_origin accepts as the app's own pages, from a table of uris and
 * expected answers.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/gtk/gtk_shell.h"

namespace {

TEST(Navigation, OnlyOurOwnPagesAreInsideTheOrigin) {
  const struct {
    std::string uri;
    bool inside;
  } cases[] = {
      {"velmora://app/", true},
      {"velmora://app/index.html", true},
      {"velmora://app/games/zbl/control.html?x=1#y", true},
      {"velmora://app", false},
      {"velmora://app.evil.test/", false},
      {"velmora://apps/", false},
      {"velmora://other/index.html", false},
      {"VELMORA://app/index.html", false},
      {"blob:velmora://app/0f1e", false},
      {"data:text/html,<p>x</p>", false},
      {"about:blank", false},
      {"about:srcdoc", false},
      {"https://example.com/", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmora::shell::gtk::inside_origin(c.uri), c.inside) << c.uri;
  }
}

}  // namespace
