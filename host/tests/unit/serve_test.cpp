/*
 * Checks the local web server that serves packed pages and sound files, from the pure reply
 * function up to real sockets. The answer table needs no network; the other tests bind a free
 * port, run the server on its own thread and talk to it through httplib's client or, for
 * malformed, pipelined or slow traffic, through a raw socket. They cover which Host values are
 * accepted, the headers on replies, the deadlines for slow senders and slow readers, and the
 * length of the listen queue. A server has to be bound before it runs, and stopped before its
 * thread is joined.
 */
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "serve/serve.h"
#include "store_fixture.h"

namespace {

using velmora::pages::PageStore;
using velmora::serve::answer;

// store_ is built from blob_, and members are initialised in declaration order, so blob_ has to
// stay first.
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
  // An unknown path gets the root page with status 200, not a 404. The query and the fragment are
  // cut off before the lookup, and percent escapes are decoded, so %20 finds a file with a space
  // while a decoded NUL gives 400. HEAD returns the same body as GET here; it is left out only
  // when sent over a socket.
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
    // Only the start is compared, so the rows with an empty body_start check just the status and
    // the type.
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
    // The first line of each table holds the column titles.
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

TEST(BrowserModeHost, OnlyOurOwnAddressIsAccepted) {
  const struct {
    std::string host;
    bool allowed;
  } cases[] = {
      {"127.0.0.1:8765", true},
      {"localhost:8765", true},
      {"LocalHost:8765", true},
      {"127.0.0.1", false},
      {"localhost", false},
      {"127.0.0.1:8766", false},
      {"127.0.0.1:87650", false},
      {"127.0.0.1:08765", false},
      {"127.0.0.2:8765", false},
      {"[::1]:8765", false},
      {"evil.test:8765", false},
      {"localhost.evil.test:8765", false},
      {"x.localhost:8765", false},
      {"127.0.0.1.nip.io:8765", false},
      {" 127.0.0.1:8765", false},
      {"127.0.0.1:8765 ", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmora::serve::host_allowed(c.host, 8765), c.allowed) << c.host;
  }
  // The text and the port agree here, yet a negative port must still match nothing.
  EXPECT_FALSE(velmora::serve::host_allowed("127.0.0.1:-1", -1));
}

// A served store on a free port, stopped at the end.
class RunningServer {
 public:
  RunningServer(const PageStore& store, velmora::serve::Limits limits,
                const velmora::pages::SoundFolder* sounds = nullptr)
      : server_(store, limits, sounds), port_(server_.bind(0)), runner_([this] { server_.run(); }) {
    // bind has already opened the port, but run starts on another thread, so the constructor polls
    // until a request gets through. It gives up after 100 tries with 20 ms between them, about 2 s
    // of sleeping, and does not report that.
    httplib::Client client("127.0.0.1", port_);
    for (int i = 0; i < 100 && !client.Get("/"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~RunningServer() {
    // run returns only once the server is stopped, so joining first would wait forever.
    server_.stop();
    runner_.join();
  }
  int port() const { return port_; }

 private:
  // The order of these members matters: the server exists first, bind then fills port_, and only
  // after that does the thread start calling run.
  velmora::serve::Server server_;
  int port_;
  std::thread runner_;
};

// A raw client socket, for what httplib's client will not send.
class RawClient {
 public:
  explicit RawClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect is only recorded, so a test that depends on the connection has to ask
    // connected().
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  }
  ~RawClient() { ::close(fd_); }
  // The destructor closes fd_, so a copy would close the same descriptor twice.
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  void send(const std::string& text) const {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would end the whole test process. A short write fails the assertion as well.
    ASSERT_EQ(::send(fd_, text.data(), text.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(text.size()));
  }
  // Everything until the server closes, `until` has come, or `seconds` pass.
  std::string read_all(int seconds, const std::string& until = {}) const {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char chunk[4096];
    while (std::chrono::steady_clock::now() < deadline &&
           (until.empty() || out.find(until) == std::string::npos)) {
      pollfd p{fd_, POLLIN, 0};
      // Waiting in slices of 50 ms lets the loop look at the deadline again even when the server
      // sends nothing.
      if (::poll(&p, 1, 50) <= 0) {
        continue;
      }
      const auto n = ::recv(fd_, chunk, sizeof(chunk), 0);
      // 0 means the server closed and a negative value is an error such as a reset; both end the
      // loop and keep what has already arrived.
      if (n <= 0) {
        break;
      }
      out.append(chunk, static_cast<std::size_t>(n));
    }
    return out;
  }
  // Whether the server has neither answered nor closed this connection yet.
  bool waiting() const {
    char byte = 0;
    // MSG_PEEK leaves the byte in the queue, so a later read_all still sees the whole answer. A
    // closed connection gives 0 and therefore counts as no longer waiting.
    const auto n = ::recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  // The port the system gave this client; server_end uses it to tell this connection from others.
  int local_port() const {
    sockaddr_in addr{};
    socklen_t len = sizeof(addr);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
  }

 private:
  int fd_;
  bool connected_ = false;
};

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  // The search moves on by one character, so overlapping matches count: "aa" occurs twice in
  // "aaa".
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

TEST_F(ServeTest, AnotherHostIsRefusedAndEveryAnswerCarriesThePolicy) {
  RunningServer running(store_, {});
  const int port = running.port();
  const std::string ours = "127.0.0.1:" + std::to_string(port);
  httplib::Client client("127.0.0.1", port);
  const struct {
    httplib::Headers headers;
    int status;
  } cases[] = {
      {{}, 200},  // httplib sends our own address
      {{{"Host", "localhost:" + std::to_string(port)}}, 200},
      {{{"Host", "evil.test:" + std::to_string(port)}}, 403},
      {{{"Host", "evil.test"}}, 403},
      {{{"Host", "127.0.0.1"}}, 403},
      {{{"Host", "127.0.0.1:1"}}, 403},
  };
  // Refused requests must carry the policy headers too, and their body must not leak any of the
  // page that was asked for.
  for (const auto& c : cases) {
    auto res = client.Get("/docs", c.headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status) << (c.headers.empty() ? ours : c.headers.begin()->second);
    const auto policy = res->get_header_value("Content-Security-Policy");
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos);
    EXPECT_NE(policy.find("frame-src 'none'"), std::string::npos);
    EXPECT_NE(policy.find("object-src 'none'"), std::string::npos);
    if (c.status == 403) {
      EXPECT_EQ(res->body.find("docs"), std::string::npos);
    }
  }
  // Without a Host, or with two.
  for (const std::string& request : {std::string("GET /docs HTTP/1.0\r\n\r\n"),
                                     "GET /docs HTTP/1.1\r\nHost: " + ours +
                                         "\r\nHost: evil.test\r\nConnection: close\r\n\r\n"}) {
    // httplib's client fills in a Host by itself, so these requests are written by hand. In the
    // second one the first Host is the right one, and the extra one alone must cause the refusal.
    RawClient raw(port);
    raw.send(request);
    const auto answer = raw.read_all(5);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 403")) << answer.substr(0, 40);
  }
}

TEST_F(ServeTest, KeptAliveAndPipelinedRequestsAreEachAnswered) {
  RunningServer running(store_, {});
  const std::string host = "Host: 127.0.0.1:" + std::to_string(running.port()) + "\r\n";
  RawClient raw(running.port());
  // All three requests go out in one write, so the server has to find where each ends. The last
  // asks to close the connection; without that, read_all would sit out its full 10 s.
  raw.send("GET /style.css HTTP/1.1\r\n" + host + "\r\nGET /about HTTP/1.1\r\n" + host +
           "\r\nGET /notas.txt HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
  const auto answers = raw.read_all(10);
  EXPECT_EQ(count_of(answers, "HTTP/1.1 200 OK"), 3) << answers;
  EXPECT_NE(answers.find("body{"), std::string::npos);
  EXPECT_NE(answers.find("acerca"), std::string::npos);
  EXPECT_NE(answers.find("l\xC3\xADnea"), std::string::npos);
}

// The server's own end of a client connection is a socket of this process.
std::optional<int> server_end(int server_port, int client_port) {
  DIR* dir = ::opendir("/proc/self/fd");
  std::optional<int> found;
  // Entries that are not connected sockets, such as plain files or the listening socket, fail one
  // of the two calls below and are passed over.
  while (dirent* entry = dir != nullptr ? ::readdir(dir) : nullptr) {
    const int fd = std::atoi(entry->d_name);
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t a = sizeof(local);
    socklen_t b = sizeof(peer);
    // Both ends of the connection are open in this process with the ports swapped. Requiring the
    // server's port on the local side picks the accepted socket and not the RawClient.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &a) == 0 &&
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &b) == 0 &&
        local.sin_family == AF_INET && ntohs(local.sin_port) == server_port &&
        ntohs(peer.sin_port) == client_port) {
      found = fd;
    }
  }
  if (dir != nullptr) {
    ::closedir(dir);
  }
  return found;
}

TEST_F(ServeTest, AcceptedConnectionsSendSmallAnswersAtOnce) {
  RunningServer running(store_, {});
  RawClient raw(running.port());
  // The request does not ask to close, so the connection stays open while its socket options are
  // inspected.
  raw.send("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(running.port()) + "\r\n\r\n");
  ASSERT_NE(raw.read_all(10, "raiz").find("raiz"), std::string::npos);
  const auto fd = server_end(running.port(), raw.local_port());
  ASSERT_TRUE(fd.has_value());
  int nodelay = 0;
  socklen_t len = sizeof(nodelay);
  ASSERT_EQ(::getsockopt(*fd, IPPROTO_TCP, TCP_NODELAY, &nodelay, &len), 0);
  // With TCP_NODELAY set, a small last piece is sent without waiting for the client to acknowledge
  // earlier data.
  EXPECT_NE(nodelay, 0);
}

TEST_F(ServeTest, SlowHeadersNeitherStallOthersNorOutliveTheirDeadline) {
  // Fewer answering threads than slow clients: waiting costs none.
  RunningServer running(store_, {.header_deadline = std::chrono::seconds(4),
                                 .io_timeout = std::chrono::seconds(5),
                                 .workers = 2});
  const int port = running.port();
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 20; ++i) {
    slow.push_back(std::make_unique<RawClient>(port));
    ASSERT_TRUE(slow.back()->connected());
    // The blank line that ends the headers is missing, so the server can't treat the request as
    // complete.
    slow.back()->send("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n");
  }
  // They keep trickling: a byte each, every 100 ms.
  std::atomic<bool> trickling{true};
  std::thread trickle([&] {
    while (trickling) {
      for (const auto& s : slow) {
        // Each round adds a whole header line but never the closing blank one. The connection is
        // never idle for long, so a limit on idle time alone would not end it; the deadline has to
        // count from a fixed start.
        s->send("X-Lento: a\r\n");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });

  // A normal request is answered while every slow one is still waiting.
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(30, 0);
  const auto res = client.Get("/about");
  int still_waiting = 0;
  // Counted right after the answer arrives, to show that the two workers were free while all 20
  // connections were still open and unanswered.
  for (const auto& s : slow) {
    still_waiting += s->waiting() ? 1 : 0;
  }
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(still_waiting, 20);

  // However busy they keep, each is closed at its deadline.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // The flag has to be cleared before the join, or the loop would not end. Stopping after about a
  // second stays ahead of the 4 s deadline, so the sends don't run into connections that the
  // server has closed.
  trickling = false;
  trickle.join();
  for (const auto& s : slow) {
    // The server sends a 408 before it closes, and doesn't just drop the connection.
    EXPECT_TRUE(s->read_all(15).starts_with("HTTP/1.1 408"));
  }
}

TEST_F(ServeTest, OversizedHeadersAreRefused) {
  RunningServer running(store_, {});
  RawClient raw(running.port());
  // The 20 KiB header line never ends, so the server must refuse on size alone, without waiting
  // for the rest.
  raw.send("GET / HTTP/1.1\r\nX-Largo: " + std::string(20 * 1024, 'a'));
  EXPECT_TRUE(raw.read_all(10).starts_with("HTTP/1.1 431"));
}

TEST_F(ServeTest, RealSocketOnLoopbackOnly) {
  velmora::serve::Server server(store_);
  // Port 0 asks the system for a free one, and bind returns the number it got.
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
  // HEAD keeps the headers of the GET answer, but no body may follow.
  EXPECT_TRUE(head->body.empty());

  auto post = client.Post("/", "x", "text/plain");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
  EXPECT_EQ(post->get_header_value("Allow"), "GET, HEAD");

  auto nul = client.Get("/a%00b");
  ASSERT_TRUE(nul);
  EXPECT_EQ(nul->status, 400);

  // %2F decodes to a slash, so the path becomes one that climbs out with "..". It must be looked
  // up only among the packed pages, where it is unknown and gets the root page.
  auto escape = client.Get("/..%2F..%2Fetc%2Fpasswd");
  ASSERT_TRUE(escape);
  EXPECT_EQ(escape->status, 200);
  EXPECT_NE(escape->body.find("raiz"), std::string::npos);

  server.stop();
  runner.join();
}

// A sound folder in a temporary directory, with files of the sizes asked
// for; large ones are sparse, so they cost no disk.
class SoundFiles {
 public:
  SoundFiles() { std::filesystem::create_directories(base_ / "sonidos"); }
  ~SoundFiles() { std::filesystem::remove_all(base_); }
  // The destructor deletes the directory, so a copy would take the files away from the other
  // object.
  SoundFiles(const SoundFiles&) = delete;
  SoundFiles& operator=(const SoundFiles&) = delete;

  // A file of `size` bytes: `text` repeated, or a hole when `text` is empty.
  void add(const std::string& name, std::uint64_t size, const std::string& text = {}) {
    const auto file = base_ / "sonidos" / name;
    std::ofstream out(file, std::ios::binary);
    // The last piece is cut to fit: for 307207 bytes and a 12-byte text, 25600 whole copies make
    // 307200 and the final one gives 7 bytes. With an empty text the loop is skipped, as done
    // would never grow.
    for (std::uint64_t done = 0; !text.empty() && done < size; done += text.size()) {
      out << text.substr(0, std::min<std::uint64_t>(text.size(), size - done));
    }
    // Closing writes out what is buffered before the length is set; resize_file then stretches an
    // empty file to the full size without writing data.
    out.close();
    std::filesystem::resize_file(file, size);
  }
  const velmora::pages::SoundFolder& folder() const { return folder_; }

 private:
  static std::filesystem::path temporary() {
    // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
    // array and not a string literal.
    char pattern[] = "/tmp/velmora-serve-sonidos-XXXXXX";
    return ::mkdtemp(pattern);
  }
  // Must stay ahead of folder_, which is built from it. folder_ receives its path before the
  // constructor body has created the sonidos directory.
  std::filesystem::path base_ = temporary();
  velmora::pages::SoundFolder folder_{base_ / "sonidos"};
};

TEST_F(ServeTest, SoundsAreStreamedFromDiskAndOversizedOnesRefused) {
  // Declared before the server, which is given a pointer to its folder; locals are destroyed in
  // reverse, so the folder outlives the server.
  SoundFiles sounds;
  sounds.add("strike.wav", 300 * 1024 + 7, "RIFF-strike-");
  sounds.add("musica-tema.mp3", velmora::pages::kMaxSoundFile + 1);
  sounds.add("ganador.mp3", velmora::pages::kMaxSoundFile);
  RunningServer running(store_, {}, &sounds.folder());
  httplib::Client client("127.0.0.1", running.port());
  client.set_read_timeout(30, 0);

  const auto wav = client.Get("/games/zbl/sonidos/strike.wav");
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->status, 200);
  EXPECT_EQ(wav->get_header_value("Content-Type"), "audio/wav");
  EXPECT_EQ(wav->get_header_value("Content-Length"), std::to_string(300 * 1024 + 7));
  ASSERT_EQ(wav->body.size(), 300u * 1024 + 7);
  EXPECT_EQ(wav->body.substr(0, 12), "RIFF-strike-");
  // Offset 300000 is a multiple of 12, so the text must start afresh there. A piece lost or
  // repeated earlier in the stream would shift it.
  EXPECT_EQ(wav->body.substr(12 * 25000, 12), "RIFF-strike-");
  EXPECT_FALSE(wav->get_header_value("Content-Security-Policy").empty());

  const auto head = client.Head("/games/zbl/sonidos/strike.wav");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  // The length must be the file's real size although nothing is sent after the headers.
  EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(300 * 1024 + 7));
  EXPECT_TRUE(head->body.empty());

  // the largest size allowed is served whole; one byte more is refused
  const auto largest = client.Get("/games/zbl/sonidos/ganador.mp3");
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->status, 200);
  EXPECT_EQ(largest->body.size(), velmora::pages::kMaxSoundFile);
  const auto large = client.Get("/games/zbl/sonidos/musica-tema.mp3");
  ASSERT_TRUE(large);
  EXPECT_EQ(large->status, velmora::pages::kSoundTooLargeStatus);
  EXPECT_EQ(large->body, velmora::pages::kSoundTooLarge);

  // a sound the folder does not have is the page store's answer
  const auto missing = client.Get("/games/zbl/sonidos/revelar.wav");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 200);
  EXPECT_NE(missing->body.find("raiz"), std::string::npos);
}

TEST_F(ServeTest, SlowReadersAreCutOffAtTheResponseDeadline) {
  SoundFiles sounds;
  // Far more than the socket buffers hold, so the worker blocks in the middle of the answer. The
  // size must also stay within kMaxSoundFile, or the reply would be a refusal and not a stream.
  sounds.add("musica-fondo.wav", 40u * 1024 * 1024);
  // One answering thread, held by a reader that takes nothing.
  RunningServer running(store_,
                        {.header_deadline = std::chrono::seconds(10),
                         .io_timeout = std::chrono::seconds(8),
                         .response_deadline = std::chrono::milliseconds(600),
                         .workers = 1},
                        &sounds.folder());
  const int port = running.port();
  RawClient reader(port);
  ASSERT_TRUE(reader.connected());
  reader.send("GET /games/zbl/sonidos/musica-fondo.wav HTTP/1.1\r\nHost: 127.0.0.1:" +
              std::to_string(port) + "\r\n\r\n");
  // Gives the reader's request time to occupy the only worker before the second client asks.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  const auto start = std::chrono::steady_clock::now();
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(30, 0);
  const auto res = client.Get("/about");
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // without a deadline the worker waits on the reader for its 8 s wait
  EXPECT_LT(waited, std::chrono::seconds(3));
  // the reader got a part of the sound and then its connection closed
  const std::string got = reader.read_all(10);
  EXPECT_TRUE(got.starts_with("HTTP/1.1 200"));
  EXPECT_LT(got.size(), 40u * 1024 * 1024);
}

TEST_F(ServeTest, TheListenQueueHoldsHundredsOfConnections) {
  // Bound but not yet accepting: every connection the system takes waits in the queue.
  velmora::serve::Server server(store_);
  // bind alone must already put the socket into the listening state, as run is never called in
  // this test.
  const int port = server.bind(0);
  ASSERT_GT(port, 0);
  constexpr int kConnections = 300;
  std::vector<int> fds;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < kConnections; ++i) {
    // Non-blocking, so connect returns at once; a blocking one would hang the loop as soon as the
    // queue was full.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    fds.push_back(fd);
  }
  // Time for the handshakes, which the kernel completes without the server accepting.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int taken = 0;
  for (const int fd : fds) {
    // A socket becomes writable when its connect has finished, whether it worked or not, so
    // SO_ERROR is read to tell success from failure. One still pending is not writable and doesn't
    // count. Linux also caps the queue at net.core.somaxconn, so a host with a value well below
    // 300 fails here.
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t len = sizeof(error);
    if (::poll(&p, 1, 0) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 &&
        error == 0) {
      ++taken;
    }
    ::close(fd);
  }
  // httplib's own queue of 5 took 6
  EXPECT_EQ(taken, kConnections);
}

}  // namespace
