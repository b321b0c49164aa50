/*
 * Exercises the updater from version comparison and manifest parsing up to a complete download,
 * signature check and replacement of a program file. The Updates fixture creates keys,
 * certificates and signed files once with the minisign and openssl commands, which must be
 * installed, and serves them over a local HTTPS server. A test publishes a manifest, points the
 * configuration at it, calls update_check to fill the pending slot and then update_install to act
 * on it. The server, its routes and its hit counts are shared by the whole suite, while each test
 * gets an install folder of its own.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "app/host.h"
#include "commands/update.h"
#include "fake_shell.h"
#include "update/manifest.h"
#include "update/minisign.h"
#include "update/updater.h"
#include "update/version.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A file that cannot be opened reads as an empty string, so a mistyped name shows up later as an
// empty key, signature or package rather than as an error here.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
// Replaces earlier content. The stream is a temporary, so it is flushed and closed when the
// statement ends and a command run next sees the whole file.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}
// The command's own output is discarded, so the failure message carries the command line.
// ASSERT_EQ returns from this function only; the caller goes on with its next statement.
void run(const std::string& command) {
  ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}
std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size because size() - 2 would wrap round to a huge number for inputs
  // shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // Each byte goes through unsigned char first: where char is signed, a byte of 0x80 or more
    // would be sign-extended and overwrite the bits of its neighbours.
    const auto n = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16 |
                   static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                   static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) {
      out += kAlphabet[(n >> shift) & 63];
    }
  }
  // One or two bytes may be left over; an empty input or a multiple of three adds nothing. For "x"
  // (0x78), n is 0x780000, the two indexes are 30 and 0, and the result is "eA==".
  if (const auto rest = bytes.size() - i; rest > 0) {
    unsigned n = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16;
    if (rest == 2) {
      n |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    }
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

TEST(VersionOrder, ComparesTheFirstThreeNumbers) {
  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"1.1", "1.1.0", 0},
      {"1.10.0", "1.9.2", 1},
      {"1.0.2", "1.1.0", -1},
      {"2", "1.99.99", 1},
      {"1.1.0.9", "1.1.0", 0},
      {"1.x.3", "1.0.3", 0},
      {"", "0.0.0", 0},
      {"1.1.0-beta", "1.1", 0},
      {"01.2.3", "1.2.3", 0},
      {"1.2.3", "1.2.4", -1},
      {"4294967295", "1", 1},
      {"-1.0.0", "0.0.0", 0},
      {"99999999999999999999.0.0", "1.0.0", -1},  // unreadable counts as 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(update::compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    // The swapped call must give the opposite sign, which catches a comparison that treats its two
    // sides differently.
    EXPECT_EQ(update::compare_versions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
  }
  // parse_version reports a number that does not fit, where compare_versions quietly ranks it as
  // 0. The limit is 32 bits unsigned: 4294967295 is accepted in the table above, 4294967296 is
  // not.
  EXPECT_FALSE(update::parse_version("99999999999999999999.0.0"));
  EXPECT_FALSE(update::parse_version("1.4294967296.0"));
  EXPECT_EQ(update::parse_version("1.10"), (update::Version{1, 10, 0}));
}

TEST(Manifest, ReadsBothShapesAndRefusesHostileOnes) {
  // Has the four lines of a signature file but placeholder contents. That is enough here, since
  // parse_manifest undoes the base64 and leaves judging the signature itself to verify_file.
  const std::string sig = base64("untrusted comment: x\nAAAA\ntrusted comment: y\nBBBB\n");
  const json entry = {{"url", "https://u.test/v.bin"}, {"signature", sig}};
  // Wraps a platform map in an otherwise valid manifest, so that a refusal can come only from the
  // map.
  const auto platforms = [&](const json& map) {
    return json{{"version", "1.2.0"}, {"notes", "## 1.2.0\n+ algo"}, {"platforms", map}}.dump();
  };
  {
    const auto release = update::parse_manifest(
        platforms({{"windows-x86_64", {{"url", "https://w.test/x.exe"}, {"signature", sig}}},
                   {"linux-x86_64", entry}}),
        "linux-x86_64");
    EXPECT_EQ(release.version, "1.2.0");
    EXPECT_EQ(release.notes, "## 1.2.0\n+ algo");
    EXPECT_EQ(release.url, "https://u.test/v.bin");
    EXPECT_EQ(release.signature, "untrusted comment: x\nAAAA\ntrusted comment: y\nBBBB\n");
  }
  {
    // The second shape has url and signature at the top level, with no platform map. The extra
    // pub_date is ignored and null notes count as absent.
    const auto release = update::parse_manifest(json{{"version", "1.2.0"},
                                                     {"pub_date", "2026-12-19"},
                                                     {"url", "https://u.test/v.bin"},
                                                     {"signature", sig},
                                                     {"notes", nullptr}}
                                                    .dump(),
                                                "linux-x86_64");
    EXPECT_EQ(release.url, "https://u.test/v.bin");
    EXPECT_FALSE(release.notes);
  }

  // Forty arrays inside each other, correctly closed, so the text is valid JSON and must be
  // refused for its depth alone.
  std::string deep(40, '[');
  deep += std::string(40, ']');
  // The reasons also fix the order of the checks. The last row is nothing but spaces, which is not
  // JSON either, yet it must be reported as too large: size is tested before parsing. A platform
  // entry that is not an object counts as a platform not offered.
  const struct {
    std::string text;
    std::string reason;
  } refused[] = {
      {platforms({{"windows-x86_64", entry}}),
       "el manifiesto no ofrece la plataforma linux-x86_64"},
      {platforms({{"linux-x86_64", {{"signature", sig}}}}), "el manifiesto no tiene «url»"},
      {platforms({{"linux-x86_64", {{"url", "https://u.test/v.bin"}}}}),
       "el manifiesto no tiene «signature»"},
      {platforms({{"linux-x86_64", "https://u.test/v.bin"}}),
       "el manifiesto no ofrece la plataforma linux-x86_64"},
      {platforms({{"linux-x86_64", {{"url", "http://u.test/v.bin"}, {"signature", sig}}}}),
       "la dirección de descarga no es https"},
      {platforms({{"linux-x86_64", {{"url", 7}, {"signature", sig}}}}),
       "«url» del manifiesto no es un texto"},
      {platforms({{"linux-x86_64", {{"url", "https://u.test/v.bin"}, {"signature", "@@"}}}}),
       "la firma del manifiesto no es base64 válido"},
      {json{{"version", "1.2.0"}, {"platforms", "linux"}}.dump(),
       "«platforms» del manifiesto no es un objeto"},
      {json{{"version", 2}, {"url", "https://u.test/v.bin"}, {"signature", sig}}.dump(),
       "«version» del manifiesto no es un texto"},
      {json{{"url", "https://u.test/v.bin"}, {"signature", sig}}.dump(),
       "el manifiesto no tiene «version»"},
      {json{{"version", "99999999999999999999.0.0"},
            {"url", "https://u.test/v.bin"},
            {"signature", sig}}
           .dump(),
       "la versión del manifiesto no es válida: 99999999999999999999.0.0"},
      {json{{"version", "1.2.0"},
            {"notes", json::array()},
            {"url", "https://u.test/v.bin"},
            {"signature", sig}}
           .dump(),
       "«notes» del manifiesto no es un texto"},
      {"[1, 2]", "el manifiesto no es un objeto JSON"},
      {"{\"version\": ", "el manifiesto no es JSON válido"},
      {"", "el manifiesto no es JSON válido"},
      {"{\"a\":" + deep + "}", "el manifiesto está demasiado anidado"},
      {std::string(update::kMaxManifestBytes + 1, ' '), "el manifiesto es demasiado grande"},
  };
  for (const auto& c : refused) {
    try {
      update::parse_manifest(c.text, "linux-x86_64");
      // Reached only when nothing was thrown. The text is cut to 120 characters because one row is
      // longer than the whole manifest limit.
      ADD_FAILURE() << "accepted: " << c.text.substr(0, 120);
    } catch (const update::ManifestError& error) {
      EXPECT_EQ(std::string(error.what()), c.reason) << c.text.substr(0, 120);
    }
  }
}

// Keys, certificates and signed packages made at test time, and a real
// HTTPS server on 127.0.0.1 whose routes each test sets.
class Updates : public ::testing::Test {
 protected:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  // Runs once before the first test, and the steps build on each other: keys before signatures,
  // the CA before the server certificate it signs, and the certificate before the server that
  // loads it.
  static void SetUpTestSuite() {
    // A writable array and not a string constant, because mkdtemp replaces the six X characters in
    // place.
    char pattern[] = "/tmp/velmora-update-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const auto at = [](const char* name) { return (dir_ / name).string(); };
    // With -W the secret key has no password, so neither this command nor the later signing stops
    // to ask for one. The good key is the one config() installs; the other is equally valid but
    // foreign.
    run("minisign -G -W -p " + at("good.pub") + " -s " + at("good.key"));
    run("minisign -G -W -p " + at("other.pub") + " -s " + at("other.key"));
    run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
        " -subj /CN=VelmoraTestCA -keyout " +
        at("ca.key") + " -out " + at("ca.pem"));
    // The client compares the host in the URL with this entry, so the address must be listed as an
    // IP. Since localhost is not listed, it serves as the wrong-host case in a later test.
    write_file(dir_ / "ext.cnf", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=127.0.0.1"
        " -keyout " +
        at("srv.key") + " -out " + at("srv.csr"));
    run("openssl x509 -req -days 1 -in " + at("srv.csr") + " -CA " + at("ca.pem") + " -CAkey " +
        at("ca.key") + " -CAcreateserial -extfile " + at("ext.cnf") + " -out " + at("srv.pem"));

    // The new program: a script that says which version it is, padded.
    std::string package = "#!/bin/sh\necho 1.2.0\nexit 0\n";
    package += std::string(4000, '#') + "\n";
    write_file(dir_ / "pkg", package);
    std::string big(10485760, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
      // Gives a fixed but varied pattern, so that a lost, repeated or misplaced piece of the
      // download changes the content. Zeros throughout would hide such a mistake.
      big[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    write_file(dir_ / "big", big);
    run("minisign -S -s " + at("good.key") + " -m " + at("pkg") + " -x " + at("pkg.sig"));
    // The same package signed in minisign's legacy format with -l; verification has to accept both
    // formats.
    run("minisign -S -l -s " + at("good.key") + " -m " + at("pkg") + " -x " + at("pkg.legacy"));
    run("minisign -S -s " + at("other.key") + " -m " + at("pkg") + " -x " + at("pkg.other"));
    run("minisign -S -s " + at("good.key") + " -m " + at("big") + " -x " + at("big.sig"));

    server_ = std::make_unique<httplib::SSLServer>(at("srv.pem").c_str(), at("srv.key").c_str());
    ASSERT_TRUE(server_->is_valid());
    // One catch-all route that looks the path up at request time, so that tests can add or replace
    // routes while the server is running.
    server_->Get(R"(/.*)", [](const httplib::Request& request, httplib::Response& response) {
      Handler handler;
      {
        std::lock_guard lock(mutex_);
        // Counted before the lookup, so requests that end in a 404 count too; the retry check for
        // a missing package relies on this.
        ++hits_[request.path];
        const auto it = routes_.find(request.path);
        if (it != routes_.end()) {
          // The handler is copied under the lock and called after it is released. A slow handler
          // then does not block route() or hits(), and replacing a route does not destroy a
          // handler that is still running.
          handler = it->second;
        }
      }
      if (handler) {
        handler(request, response);
      } else {
        response.status = 404;
      }
    });
    // Takes whichever port is free. This has to happen before the thread starts, because the tests
    // build their addresses from port_.
    port_ = server_->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([] { server_->listen_after_bind(); });
    // stop() before the loop has begun is lost and join() would wait for ever
    while (!server_->is_running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  static void TearDownTestSuite() {
    // The order matters: stop() ends the listening loop, join() waits for the thread to leave it,
    // and only then may the server object be destroyed.
    server_->stop();
    thread_.join();
    server_.reset();
    fs::remove_all(dir_);
  }

  void SetUp() override {
    // The folder is named after the running test, so an install in one test cannot alter the
    // program file another test compares.
    install_dir_ = dir_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(install_dir_);
    target_ = install_dir_ / "velmora";
    // The old program states 1.1.0, the same version that config() gives as current.
    write_file(target_, "#!/bin/sh\necho 1.1.0\n");
    // The program must start out executable, as a later test expects the file that replaces it to
    // be executable as well.
    fs::permissions(target_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }

  static std::string url(const std::string& path) {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Routes outlive the test that sets them. Setting a path again replaces its handler, so tests
  // that need different answers should use different paths.
  static void route(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(handler);
  }
  static void serve_bytes(const std::string& path, std::string bytes) {
    route(path, [bytes = std::move(bytes)](const httplib::Request&, httplib::Response& response) {
      response.set_content(bytes, "application/octet-stream");
    });
  }
  static int hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    // A path that was never requested gives 0, because the map creates the missing entry.
    return hits_[path];
  }
  // A manifest at /<name>/latest.json offering `url_path` with `sig` (a file in dir_).
  static std::string manifest(const std::string& name, const std::string& version,
                              const std::string& url_path, const std::string& sig) {
    // Returns the address to use as the endpoint. The signature file is read at this moment, so it
    // must already exist in dir_. The Windows entry is a decoy: picking it would lead to the wrong
    // address and signature.
    const json doc = {{"version", version},
                      {"notes", "## " + version + "\n+ Algo nuevo"},
                      {"platforms",
                       {{"windows-x86_64", {{"url", url("/w.exe")}, {"signature", "AAAA"}}},
                        {"linux-x86_64",
                         {{"url", url(url_path)}, {"signature", base64(read_file(dir_ / sig))}}}}}};
    route("/" + name + "/latest.json",
          [text = doc.dump()](const httplib::Request&, httplib::Response& response) {
            response.set_content(text, "application/json");
          });
    return url("/" + name + "/latest.json");
  }

  update::Config config(const std::string& endpoint) const {
    update::Config c;
    c.endpoint = endpoint;
    // The whole public key file goes in as base64, comment line included, which is the form
    // parse_public_key takes.
    c.public_key = base64(read_file(dir_ / "good.pub"));
    c.current_version = "1.1.0";
    c.target = target_;
    // Makes the client accept the CA created for this run; without it the system's certificate
    // store decides and the local server is refused.
    c.http.ca_file = (dir_ / "ca.pem").string();
    // Short enough to keep the stalled-download case quick, yet shorter than the four seconds that
    // the server pauses there.
    c.http.stall_seconds = 2;
    return c;
  }

  // The install folder holds the program file and nothing else.
  void expect_untouched(const std::string& before) const {
    EXPECT_EQ(read_file(target_), before);
    std::vector<std::string> names;
    // A partial download or a backup copy left beside the program would appear here as a second
    // name.
    for (const auto& entry : fs::directory_iterator(install_dir_)) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"velmora"});
  }

  static inline fs::path dir_;
  static inline std::unique_ptr<httplib::SSLServer> server_;
  static inline std::thread thread_;
  static inline int port_ = 0;
  // Guards routes_ and hits_, which the server's threads use while the test thread changes them.
  // Take it for each access to either map.
  static inline std::mutex mutex_;
  static inline std::map<std::string, Handler> routes_;
  static inline std::map<std::string, int> hits_;
  fs::path install_dir_;
  fs::path target_;
};

TEST_F(Updates, SignaturesOfOurKeyPassAndEverythingElseIsRefused) {
  const auto key = update::parse_public_key(base64(read_file(dir_ / "good.pub")));
  const auto good = read_file(dir_ / "pkg.sig");
  // Split into lines so that single lines can be damaged below. A minisign signature has a
  // comment, the signature of the file, a second comment, and a signature that covers the second
  // comment.
  const auto lines = [&] {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(good);
    while (std::getline(in, line)) {
      out.push_back(line);
    }
    return out;
  }();
  ASSERT_EQ(lines.size(), 4u);
  // One extra byte at the end is enough to make the good signature wrong for this file.
  write_file(dir_ / "pkg.tampered", read_file(dir_ / "pkg") + "x");
  // In the row that adds "!" to the third line, the file's own signature still matches. It must
  // fail all the same, because the fourth line signs that comment.
  const struct {
    const char* file;
    std::string signature;
    std::string reason;  // empty: passes
  } cases[] = {
      {"pkg", good, ""},
      {"pkg", read_file(dir_ / "pkg.legacy"), ""},
      {"pkg.tampered", good, "la firma no corresponde al archivo"},
      {"pkg", read_file(dir_ / "pkg.other"), "la firma es de otra clave"},
      {"pkg", good.substr(0, good.size() / 2), "firma mal formada"},
      {"pkg", lines[0] + "\n" + lines[1].substr(0, 40) + "\n" + lines[2] + "\n" + lines[3] + "\n",
       "firma mal formada"},
      {"pkg", lines[0] + "\n" + lines[1] + "\n" + lines[2] + "!\n" + lines[3] + "\n",
       "el comentario de confianza de la firma no es válido"},
      {"pkg", "", "firma mal formada"},
      {"pkg", std::string(5000, 'A'), "firma mal formada"},
  };
  for (const auto& c : cases) {
    try {
      update::verify_file(dir_ / c.file, c.signature, key);
      // Does double duty: if a row that names a reason is accepted, the comparison with the empty
      // text fails. In the same way, a passing row that throws fails in the handler below.
      EXPECT_EQ(c.reason, "") << "accepted " << c.file;
    } catch (const update::SignatureError& error) {
      EXPECT_EQ(std::string(error.what()), c.reason) << c.file;
    }
  }
}

TEST_F(Updates, TheBuildsSettingsAreUsable) {
  // Tests the configuration compiled into the program rather than the fixture's: a key that cannot
  // be parsed would make every update fail at the signature.
  const auto built = commands::build_update_config("1.1.0");
  EXPECT_TRUE(built.endpoint.starts_with("https://"));
  EXPECT_TRUE(built.endpoint.ends_with("latest.json"));
  EXPECT_EQ(built.public_key.size(), 152u);
  EXPECT_NO_THROW(update::parse_public_key(built.public_key));
  // Empty means that the system's certificate store is used; a test CA must not end up in the
  // built settings.
  EXPECT_TRUE(built.http.ca_file.empty());
  EXPECT_EQ(built.platform, "linux-x86_64");
}

TEST_F(Updates, CheckOffersOnlyANewerVersionAndKeepsIt) {
  FakeShell shell;
  FakePlatform platform;
  app::Host host{shell, platform};

  // "1.1" equals the current 1.1.0, so nothing is offered and nothing becomes pending. This part
  // has to come before the newer offer below, which fills the slot.
  commands::set_update_config(config(manifest("equal", "1.1", "/pkg", "pkg.sig")));
  EXPECT_TRUE(ok_with(shell.invoke("main", "update_check"), nullptr));
  EXPECT_TRUE(ok_with(shell.invoke("main", "update_pending"), nullptr));
  EXPECT_EQ(error_of(shell.invoke("main", "update_install")),
            "No hay ninguna actualización pendiente");

  commands::set_update_config(config(manifest("newer", "1.2.0", "/pkg", "pkg.sig")));
  const json offer = {
      {"version", "1.2.0"}, {"actual", "1.1.0"}, {"notas", "## 1.2.0\n+ Algo nuevo"}};
  // Checked from one window and read from another: the pending update is shared between them. The
  // two reads that follow show that reading does not use it up.
  EXPECT_TRUE(ok_with(shell.invoke("splash", "update_check"), offer));
  EXPECT_TRUE(ok_with(shell.invoke("main", "update_pending"), offer));
  EXPECT_TRUE(ok_with(shell.invoke("main", "update_pending"), offer));

  // Failed or empty checks leave the slot as it was.
  manifest("older", "1.0.9", "/pkg", "pkg.sig");
  const json no_platform = {
      {"version", "9.0.0"},
      {"platforms", {{"windows-x86_64", {{"url", url("/w")}, {"signature", "AA"}}}}}};
  route("/noplat/latest.json",
        [text = no_platform.dump()](const httplib::Request&, httplib::Response& response) {
          response.set_content(text, "application/json");
        });
  const struct {
    std::string endpoint;
    std::string error;  // empty: answers null
  } cases[] = {
      {url("/older/latest.json"), ""},
      {url("/noplat/latest.json"),
       "No se pudo comprobar si hay actualizaciones: el manifiesto no ofrece la plataforma "
       "linux-x86_64"},
      {url("/missing/latest.json"),
       "No se pudo comprobar si hay actualizaciones: el servidor respondió 404"},
      {url("/huge/latest.json"),
       "No se pudo comprobar si hay actualizaciones: el archivo anunciado es demasiado grande"},
  };
  // One byte over the limit, with its size announced, so the expected error is the one about the
  // announced size and not the one for a body that grows too long.
  serve_bytes("/huge/latest.json", std::string(update::kMaxManifestBytes + 1, ' '));
  for (const auto& c : cases) {
    commands::set_update_config(config(c.endpoint));
    const auto reply = shell.invoke("main", "update_check");
    if (c.error.empty()) {
      EXPECT_TRUE(ok_with(reply, nullptr)) << c.endpoint;
    } else {
      EXPECT_EQ(error_of(reply), c.error);
    }
    // Also holds after the row that answers null: a check that finds only an older version does
    // not withdraw an offer already made.
    EXPECT_TRUE(ok_with(shell.invoke("main", "update_pending"), offer)) << c.endpoint;
  }
}

TEST_F(Updates, TheCheckTrustsOnlyVerifiedServers) {
  const auto endpoint = manifest("tls", "1.2.0", "/pkg", "pkg.sig");
  const auto port = std::to_string(port_);
  route("/redirect/latest.json", [port](const httplib::Request&, httplib::Response& response) {
    // Sends a client that arrived over HTTPS on to plain http, which must be refused after a
    // redirect just as it is for a direct address.
    response.set_redirect("http://127.0.0.1:" + port + "/tls/latest.json");
  });
  // The control case: the same endpoint succeeds with the test CA, so each failure below comes
  // from the one thing its row changes.
  ASSERT_TRUE(update::check(config(endpoint)));
  const struct {
    std::string endpoint;
    bool system_store;  // without the test CA
    const char* reason;
  } cases[] = {
      {endpoint, true, "local issuer certificate"},
      {"https://localhost:" + port + "/tls/latest.json", false, "'localhost'"},
      {"http://127.0.0.1:" + port + "/tls/latest.json", false, "\"http\" not supported"},
      {url("/redirect/latest.json"), false, "\"http\" not supported"},
  };
  for (const auto& c : cases) {
    auto settings = config(c.endpoint);
    if (c.system_store) {
      settings.http.ca_file.clear();
    }
    try {
      update::check(settings);
      ADD_FAILURE() << "accepted " << c.endpoint;
    } catch (const update::UpdateError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(update::kCheckFailed)) << error.what();
      // Looks for a fragment because the rest of the message is worded by the network library. The
      // fragment tells a refused certificate from a server that simply could not be reached.
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
  }
}

TEST_F(Updates, AFailedInstallLeavesTheProgramAndKeepsTheUpdate) {
  FakeShell shell;
  FakePlatform platform;
  app::Host host{shell, platform};
  const auto before = read_file(target_);
  serve_bytes("/pkg", read_file(dir_ / "pkg"));
  serve_bytes("/tampered", read_file(dir_ / "pkg") + "x");
  std::string truncated = read_file(dir_ / "pkg.sig");
  // Removes the last 30 bytes, which cuts into the final signature line. The result is saved in
  // dir_ because manifest() reads signatures from there.
  truncated.resize(truncated.size() - 30);
  write_file(dir_ / "pkg.truncated", truncated);
  route("/stall", [](const httplib::Request&, httplib::Response& response) {
    // Announces 1000000 bytes, sends 500000 and then pauses for four seconds. The client's
    // two-second limit runs out first, so the failure is a stall and not a closed connection.
    response.set_content_provider(1000000, "application/octet-stream",
                                  [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    if (offset == 0) {
                                      const std::string half(500000, 'z');
                                      sink.write(half.data(), half.size());
                                      return true;
                                    }
                                    std::this_thread::sleep_for(std::chrono::seconds(4));
                                    return false;
                                  });
  });
  const struct {
    std::string name;
    std::string path;
    std::string sig;
    std::string reason;
  } cases[] = {
      {"tampered", "/tampered", "pkg.sig", "la firma no corresponde al archivo"},
      {"otherkey", "/pkg", "pkg.other", "la firma es de otra clave"},
      {"truncated", "/pkg", "pkg.truncated", "firma mal formada"},
      {"notfound", "/gone", "pkg.sig", "el servidor respondió 404"},
      {"stall", "/stall", "pkg.sig", "el servidor dejó de enviar datos durante 2 s"},
  };
  for (const auto& c : cases) {
    commands::set_update_config(config(manifest(c.name, "1.2.0", c.path, c.sig)));
    ASSERT_TRUE(shell.invoke("main", "update_check")->at("ok").get<bool>());
    EXPECT_EQ(error_of(shell.invoke("main", "update_install")),
              "No se pudo instalar la actualización: " + c.reason)
        << c.name;
    // Stored and compared as a difference, because several rows and other tests use the same path
    // and the count is never reset.
    const auto first = hits(c.path);
    expect_untouched(before);
    // A failed install must not use up the offer, otherwise the retry below would answer that
    // nothing is pending.
    EXPECT_EQ(shell.invoke("main", "update_pending")->at("value").at("version"), "1.2.0");
    // A retry downloads again.
    EXPECT_EQ(error_of(shell.invoke("main", "update_install")),
              "No se pudo instalar la actualización: " + c.reason)
        << c.name;
    EXPECT_EQ(hits(c.path), first + 1) << c.name;
    expect_untouched(before);
  }
  // After nothing but failures, no restart may be scheduled and no window closed, since the old
  // program is still the one installed.
  EXPECT_FALSE(commands::take_restart());
  EXPECT_TRUE(shell.closed.empty());
}

TEST_F(Updates, DownloadsLargerThanAllowedAreRefused) {
  const auto before = read_file(target_);
  serve_bytes("/big", read_file(dir_ / "big"));
  // The same bytes without an announced size.
  route("/bigchunked",
        [big = read_file(dir_ / "big")](const httplib::Request&, httplib::Response& response) {
          response.set_chunked_content_provider(
              "application/octet-stream", [big](std::size_t offset, httplib::DataSink& sink) {
                // The provider is called repeatedly with the offset reached so far. The 10485760
                // bytes go out in 160 pieces of 65536, and done() marks the end that no announced
                // size gives.
                const auto n = std::min<std::size_t>(65536, big.size() - offset);
                sink.write(big.data() + offset, n);
                if (offset + n == big.size()) {
                  sink.done();
                }
                return true;
              });
        });
  const struct {
    const char* path;
    const char* reason;
  } cases[] = {
      {"/big", "el archivo anunciado es demasiado grande"},
      {"/bigchunked", "el archivo es demasiado grande"},
  };
  for (const auto& c : cases) {
    // The signature does belong to these bytes, so size is the one thing left to refuse. The
    // second row replaces the manifest of the first.
    auto settings = config(manifest("toolarge", "1.2.0", c.path, "big.sig"));
    // 1048576 bytes, a tenth of the file. An announced size can be refused from the header; the
    // chunked row has to be stopped while it is being received.
    settings.max_package_bytes = 1 << 20;
    const auto release = update::check(settings);
    ASSERT_TRUE(release);
    std::uint64_t written = 0;
    try {
      update::install(settings, *release,
                      [&written](std::uint64_t received, auto) { written = received; });
      ADD_FAILURE() << "installed " << c.path;
    } catch (const update::UpdateError& error) {
      EXPECT_EQ(std::string(error.what()), c.reason) << c.path;
    }
    // Progress must not report more than the limit even when the server sends on, which shows that
    // the limit is applied to each piece before it is counted.
    EXPECT_LE(written, 1u << 20) << c.path;
    expect_untouched(before);
  }
}

TEST_F(Updates, ProgressCountsEveryPieceAgainstTheAnnouncedSize) {
  FakeShell shell;
  FakePlatform platform;
  app::Host host{shell, platform};
  const auto big = read_file(dir_ / "big");
  serve_bytes("/big", big);
  commands::set_update_config(config(manifest("big", "1.2.0", "/big", "big.sig")));
  ASSERT_TRUE(shell.invoke("main", "update_check")->at("ok").get<bool>());
  EXPECT_TRUE(ok_with(shell.invoke("main", "update_install"), nullptr));

  ASSERT_GT(shell.events.size(), 10u);
  std::uint64_t last = 0;
  bool half_seen = false;
  for (const auto& [event, payload] : shell.events) {
    EXPECT_EQ(event, "update-progress");
    // The server announces the size here, so every event carries the same total. With chunked
    // transfer the field is null instead.
    EXPECT_EQ(payload.at("total"), 10485760);
    const auto received = payload.at("bajado").get<std::uint64_t>();
    // Strictly greater, so no event may repeat a count or go back; the first must already report
    // more than zero bytes.
    EXPECT_GT(received, last);
    half_seen = half_seen || (last < 5242880 && received >= 5242880);
    last = received;
  }
  EXPECT_TRUE(half_seen);
  // The last event has to reach the full size, or a progress bar would stop short of the end.
  EXPECT_EQ(last, 10485760u);
  EXPECT_EQ(read_file(target_), big);
  // The restart path is absolute, so it does not depend on the working directory at the time the
  // new program is started.
  EXPECT_EQ(commands::take_restart(), fs::absolute(target_));
}

TEST_F(Updates, AGoodPackageReplacesTheProgramAndClosesEveryWindow) {
  FakeShell shell;
  FakePlatform platform;
  app::Host host{shell, platform};
  // The other tests use the host without starting it. This one waits for the window loop to end,
  // so the host has to be running first.
  ASSERT_FALSE(host.start());
  // No size announced: chunked transfer.
  route("/chunked",
        [pkg = read_file(dir_ / "pkg")](const httplib::Request&, httplib::Response& response) {
          response.set_chunked_content_provider(
              "application/octet-stream", [pkg](std::size_t offset, httplib::DataSink& sink) {
                // The package has 4029 bytes, so it arrives in five pieces: four of 1000 and a
                // last one of 29.
                const auto n = std::min<std::size_t>(1000, pkg.size() - offset);
                sink.write(pkg.data() + offset, n);
                if (offset + n == pkg.size()) {
                  sink.done();
                }
                return true;
              });
        });
  commands::set_update_config(config(manifest("chunked", "1.2.0", "/chunked", "pkg.sig")));
  ASSERT_TRUE(shell.invoke("main", "update_check")->at("ok").get<bool>());
  EXPECT_TRUE(ok_with(shell.invoke("main", "update_install"), nullptr));

  ASSERT_FALSE(shell.events.empty());
  for (const auto& [event, payload] : shell.events) {
    EXPECT_TRUE(payload.at("total").is_null()) << payload;
  }
  // Without an announced size the count of received bytes still has to end at the package's real
  // length.
  EXPECT_EQ(shell.events.back().second.at("bajado"), read_file(dir_ / "pkg").size());
  EXPECT_EQ(read_file(target_), read_file(dir_ / "pkg"));
  // The download arrives as plain bytes with no file mode, so the installer has to see to it that
  // the new program can be run.
  EXPECT_TRUE((fs::status(target_).permissions() & fs::perms::owner_exec) != fs::perms::none);
  EXPECT_EQ(commands::take_restart(), fs::absolute(target_));
  // The windows close after the answer, ending the window loop.
  EXPECT_TRUE(shell.pump_until([&] { return shell.ended; }));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(install_dir_)) {
    names.push_back(entry.path().filename().string());
  }
  // After a successful install, too, neither the download nor a copy of the old program may remain
  // in the folder.
  EXPECT_EQ(names, std::vector<std::string>{"velmora"});
}

}  // namespace
}  // namespace velmora::testing
