#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "serve/serve.h"
#include "store_fixture.h"

namespace {

using velmora::pages::PageStore;
using velmora::serve::answer;

class ServeTest : public ::testing::Test {
 protected:
  std::vector<unsigned char> blob_ = velmora::testing::packed_fixture();
  PageStore store_{blob_};
};

TEST_F(ServeTest, AnswerTable) {
  struct Case {
    std::string method, target;
    int status;
    std::string type;
    std::string body_start;
  };
  const std::vector<Case> cases = {
      {"GET", "/", 200, "text/html; charset=utf-8", "<!doctype html><title>raiz"},
      {"HEAD", "/", 200, "text/html; charset=utf-8", "<!doctype html><title>raiz"},
      {"GET", "/about", 200, "text/html; charset=utf-8", "<!doctype html><title>acerca"},
      {"GET", "/docs/", 200, "text/html; charset=utf-8", "<!doctype html><title>docs"},
      {"GET", "/nada/aqui", 200, "text/html; charset=utf-8", "<!doctype html><title>raiz"},
      {"GET", "/style.css?v=3", 200, "text/css; charset=utf-8", "body{"},
      {"GET", "/app.js#x", 200, "text/javascript; charset=utf-8", "console"},
      {"GET", "/data.json", 200, "application/json; charset=utf-8", "{\"a\""},
      {"GET", "/notas.txt", 200, "text/plain; charset=utf-8", "l\xC3\xADnea"},
      {"GET", "/img/logo.svg", 200, "image/svg+xml; charset=utf-8", "<svg"},
      {"GET", "/img/bytes.png", 200, "image/png", std::string("\0\1\2", 3)},
      {"GET", "/con%20espacio.txt", 200, "text/plain; charset=utf-8", "hola"},
      {"GET", "/a%00b", 400, "text/plain; charset=utf-8", ""},
      {"GET", "/%00", 400, "text/plain; charset=utf-8", ""},
      {"POST", "/", 405, "text/plain; charset=utf-8", ""},
      {"PUT", "/style.css", 405, "text/plain; charset=utf-8", ""},
      {"DELETE", "/", 405, "text/plain; charset=utf-8", ""},
      {"OPTIONS", "/", 405, "text/plain; charset=utf-8", ""},
  };
  for (const auto& c : cases) {
    const auto reply = answer(store_, c.method, c.target);
    EXPECT_EQ(reply.status, c.status) << c.method << ' ' << c.target;
    EXPECT_EQ(reply.content_type, c.type) << c.target;
    EXPECT_EQ(reply.body.substr(0, c.body_start.size()), c.body_start) << c.target;
  }
}

// Whether a socket listens on `port` at 127.0.0.1 and at no other address.
std::pair<bool, bool> listening_on(int port) {
  bool loopback = false;
  bool other = false;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream row(line);
      std::string slot, local, remote, state;
      row >> slot >> local >> remote >> state;
      if (state != "0A")
        continue;  // LISTEN
      const auto colon = local.rfind(':');
      if (std::stoi(local.substr(colon + 1), nullptr, 16) != port)
        continue;
      (local.substr(0, colon) == "0100007F" ? loopback : other) = true;
    }
  }
  return {loopback, other};
}

TEST_F(ServeTest, RealSocketOnLoopbackOnly) {
  velmora::serve::Server server(store_);
  const int port = server.bind(0);
  ASSERT_GT(port, 0);
  std::thread runner([&server] { server.run(); });
  httplib::Client client("127.0.0.1", port);
  for (int i = 0; i < 100 && !client.Get("/"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  const auto [loopback, other] = listening_on(port);
  EXPECT_TRUE(loopback);
  EXPECT_FALSE(other);

  auto get = client.Get("/docs");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 200);
  EXPECT_EQ(get->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(get->get_header_value("Cache-Control"), "no-store");
  EXPECT_NE(get->body.find("docs"), std::string::npos);

  auto head = client.Head("/style.css");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->get_header_value("Content-Type"), "text/css; charset=utf-8");
  EXPECT_TRUE(head->body.empty());

  auto post = client.Post("/", "x", "text/plain");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
  EXPECT_EQ(post->get_header_value("Allow"), "GET, HEAD");

  auto nul = client.Get("/a%00b");
  ASSERT_TRUE(nul);
  EXPECT_EQ(nul->status, 400);

  auto escape = client.Get("/..%2F..%2Fetc%2Fpasswd");
  ASSERT_TRUE(escape);
  EXPECT_EQ(escape->status, 200);
  EXPECT_NE(escape->body.find("raiz"), std::string::npos);

  server.stop();
  runner.join();
}

}  // namespace
