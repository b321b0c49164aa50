/*
 * Exercises the updater from version order and manifest parsing up to a full check, download and
 * install against a local HTTPS server. The Updates fixture makes keys, certificates, packages and
 * signatures once for the suite and gives each test its own install folder with a small 1.1.0
 * program. A test sets routes, publishes a manifest, passes config() to the commands or straight
 * to the update functions, and then compares replies, request counts and the install folder.
 * Routes and counts are shared by the suite and guarded by one mutex, because the server answers
 * on its own threads. Through the commands, update_check must come before update_install, which
 * works on the offer the check kept.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include <set>
#include <sstream>
#include <thread>
#include <vector>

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

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string
// rather than an error.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void write_file(const fs::path& path, const std::string& bytes) {
  // The temporary stream is closed at the end of the statement, so the bytes can be read by the
  // next command or read_file call.
  std::ofstream(path, std::ios::binary) << bytes;
}
void run(const std::string& command) {
  // The command goes through the shell, so arguments with blanks need quotes. Its output is
  // discarded, and the command text in the failure message is what identifies a failed step.
  // ASSERT returns from this helper, not from its caller.
  ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}
// Standard base64 with padding. For example "ED" is 0x45 0x44, whose bits split into 17, 20 and
// 16, giving "RUQ=".
std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
  // The loop leaves i at the first byte of an incomplete group.
  for (; i + 2 < bytes.size(); i += 3) {
    // The cast to unsigned char comes first: a byte of 0x80 or more in a signed char would
    // otherwise be sign-extended and set bits of its neighbours.
    const auto n = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16 |
                   static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                   static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) {
      out += kAlphabet[(n >> shift) & 63];
    }
  }
  // One or two bytes are left here. One gives two symbols and "==", two give three symbols and
  // "=". Empty input skips both parts and returns an empty string.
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

// getline drops the line breaks, and a final one adds no empty entry, so a signature file of four
// lines gives four strings.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    out.push_back(line);
  }
  return out;
}

// The same signature file with its algorithm tag "ED" changed to "Ed".
std::string relabelled(const std::string& signature_file) {
  // The second line is the signature in base64, and its first two bytes are the algorithm tag.
  // at() throws if the file is shorter than that.
  auto lines = lines_of(signature_file);
  auto bytes = update::decode_base64(lines.at(1));
  // Changes the tag alone. The key id, the signature and the last two lines stay as they were, so
  // a refusal can be put down to the tag.
  bytes.at(1) = 'd';
  lines[1] = base64(bytes);
  std::string out;
  for (const auto& line : lines) {
    out += line + "\n";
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
    // The swapped pair must give the opposite sign, which catches a comparison that treats its two
    // sides differently.
    EXPECT_EQ(update::compare_versions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
  }
  // parse_version is stricter than the comparison: a part beyond 32 bits gives no value here,
  // while compare_versions counts it as 0. 4294967296 is one more than the largest part accepted
  // in the table.
  EXPECT_FALSE(update::parse_version("99999999999999999999.0.0"));
  EXPECT_FALSE(update::parse_version("1.4294967296.0"));
  EXPECT_EQ(update::parse_version("1.10"), (update::Version{1, 10, 0}));
}

// A manifest either has a map of platforms or carries one url and signature at its top level. The
// signature field is a whole signature file in base64, and the parser returns it decoded.
TEST(Manifest, ReadsBothShapesAndRefusesHostileOnes) {
  const std::string sig = base64("untrusted comment: x\nAAAA\ntrusted comment: y\nBBBB\n");
  const json entry = {{"url", "https://u.test/v.bin"}, {"signature", sig}};
  // Wraps a platform map in an otherwise valid manifest, so the rows that use it differ in the map
  // alone.
  const auto platforms = [&](const json& map) {
    return json{{"version", "1.2.0"}, {"notes", "## 1.2.0\n+ algo"}, {"platforms", map}}.dump();
  };
  {
    // With two platforms on offer, the entry must be chosen by the name passed in, not by its
    // position.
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
    // The flat shape: the url and signature apply to whichever platform asks. The unknown
    // "pub_date" is ignored, and notes set to null count as absent.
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
  {
    // Brackets and escaped quotes inside texts are not nesting; many shallow
    // values up to the size limit are fine.
    const auto brackets = std::string(40, '[') + "\\\"" + std::string(40, '{') + "\\";
    std::string text = json{
        {"version", "1.2.0"},
        {"notes", brackets},
        {"url", "https://u.test/v.bin"},
        {"signature", sig}}.dump();
    // Takes off the closing brace so that one more member can be appended to the finished text.
    text.pop_back();
    text += ",\"x\":[{}";
    // The 5 is the three bytes of the next ",{}" plus the two of the closing "]}". The finished
    // text therefore ends one to three bytes below the limit.
    while (text.size() + 5 < update::kMaxManifestBytes) {
      text += ",{}";
    }
    text += "]}";
    const auto release = update::parse_manifest(text, "linux-x86_64");
    EXPECT_EQ(release.notes, brackets);
  }

  // Forty arrays, properly closed: the text is valid JSON, so its refusal can come from the depth
  // alone. The same number of brackets inside the notes above was accepted.
  std::string deep(40, '[');
  deep += std::string(40, ']');
  // The last row is nothing but blanks. It must be refused for its size and not as invalid JSON,
  // so the size has to be checked before the text is parsed.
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
      // Reached when nothing was thrown. An exception of another type is not caught here and fails
      // the test as well.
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

  // Runs once for the suite and needs minisign and openssl on the path. The order matters: keys
  // before signatures, packages before they are signed, certificates before the server, and a
  // bound port before url() can be used.
  static void SetUpTestSuite() {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/velmora-update-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const auto at = [](const char* name) { return (dir_ / name).string(); };
    // -W makes keys without a password, so signing never stops to ask for one. config() trusts the
    // first pair; the second makes signatures that are sound but come from a foreign key.
    run("minisign -G -W -p " + at("good.pub") + " -s " + at("good.key"));
    run("minisign -G -W -p " + at("other.pub") + " -s " + at("other.key"));
    // The authority that config() names as its CA file. It is self-signed, so the system's own
    // store does not know it.
    run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
        " -subj /CN=VelmoraTestCA -keyout " +
        at("ca.key") + " -out " + at("ca.pem"));
    write_file(dir_ / "ext.cnf", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=127.0.0.1"
        " -keyout " +
        at("srv.key") + " -out " + at("srv.csr"));
    // The address comes from the extension file: it is not part of the request, so without
    // -extfile the certificate would not name it.
    run("openssl x509 -req -days 1 -in " + at("srv.csr") + " -CA " + at("ca.pem") + " -CAkey " +
        at("ca.key") + " -CAcreateserial -extfile " + at("ext.cnf") + " -out " + at("srv.pem"));

    // The new program: a script that says which version it is, padded.
    std::string package = "#!/bin/sh\necho 1.2.0\nexit 0\n";
    package += std::string(4000, '#') + "\n";
    // The script exits before the padding is reached. It is 4029 bytes long, enough for the
    // chunked route below to send it in several pieces.
    write_file(dir_ / "pkg", package);
    std::string big(10485760, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
      // The content varies from byte to byte but is the same in each run, so a piece that is lost
      // or misplaced shows up when the installed file is compared.
      big[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    write_file(dir_ / "big", big);
    // With an empty comment the -t option is left out and minisign writes its own. The extra
    // argument carries "-l", which asks for the legacy signature kind.
    const auto sign = [&](const char* key, const char* file, const char* sig,
                          const std::string& comment, const char* extra = "") {
      run(std::string("minisign -S ") + extra + " -s " + at(key) + " -m " + at(file) + " -x " +
          at(sig) + (comment.empty() ? "" : " -t '" + comment + "'"));
    };
    // Version and platform travel in the trusted comment, which the signature covers. This one
    // reads "velmora 1.2.0 linux-x86_64".
    const auto ours = update::signed_comment("1.2.0", "linux-x86_64");
    sign("good.key", "pkg", "pkg.sig", ours);
    sign("good.key", "pkg", "pkg.legacy", ours, "-l");
    sign("other.key", "pkg", "pkg.other", ours);
    sign("good.key", "big", "big.sig", ours);
    // Genuine signatures that do not fit the offer.
    sign("good.key", "pkg", "pkg.old", update::signed_comment("1.0.0", "linux-x86_64"));
    sign("good.key", "pkg", "pkg.win", update::signed_comment("1.2.0", "windows-x86_64"));
    sign("good.key", "pkg", "pkg.plain", "");  // minisign's own comment
    // The prehashed signature relabelled as the legacy kind: its bytes sign
    // the 64-byte file that is BLAKE2b-512 of the package.
    std::string hash(crypto_generichash_BYTES_MAX, '\0');
    const auto package_bytes = read_file(dir_ / "pkg");
    // No key and the longest output: the plain 64-byte BLAKE2b digest, which is what a prehashed
    // minisign signature signs.
    crypto_generichash(reinterpret_cast<unsigned char*>(hash.data()), hash.size(),
                       reinterpret_cast<const unsigned char*>(package_bytes.data()),
                       package_bytes.size(), nullptr, 0);
    write_file(dir_ / "hash", hash);
    write_file(dir_ / "hash.relabelled", relabelled(read_file(dir_ / "pkg.sig")));
    // Readable by a user without rights on the program (ReadOnlyProgram).
    fs::permissions(dir_, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);

    server_ = std::make_unique<httplib::SSLServer>(at("srv.pem").c_str(), at("srv.key").c_str());
    ASSERT_TRUE(server_->is_valid());
    // The server has one catch-all route that looks the path up in routes_, so a test can add or
    // replace a route while the server is running.
    server_->Get(R"(/.*)", [](const httplib::Request& request, httplib::Response& response) {
      Handler handler;
      {
        // The lock covers the count and the lookup only. The handler is copied and runs after the
        // lock is released, because some handlers sleep for seconds and would hold up other
        // requests, route() and hits().
        std::lock_guard lock(mutex_);
        // Counted before the lookup, so a path without a route is counted too. The download that
        // ends in 404 relies on this.
        ++hits_[request.path];
        const auto it = routes_.find(request.path);
        if (it != routes_.end()) {
          handler = it->second;
        }
      }
      if (handler) {
        handler(request, response);
      } else {
        response.status = 404;
      }
    });
    // The system picks a free port, so test runs side by side do not collide. Clients get the
    // number through url().
    port_ = server_->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([] { server_->listen_after_bind(); });
    // stop() before the loop has begun is lost and join() would wait for ever
    while (!server_->is_running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  static void TearDownTestSuite() {
    // Set before stop(): the slow handlers poll this flag between short sleeps and give up, so the
    // server does not have to sit out their full waits.
    quit_ = true;
    server_->stop();
    // The thread uses server_ until its loop ends, so the server may be destroyed only after the
    // join.
    thread_.join();
    server_.reset();
    fs::remove_all(dir_);
  }

  void SetUp() override {
    // A folder named after the running test, so files left by one test cannot turn up in the
    // listing of another.
    install_dir_ = dir_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(install_dir_);
    target_ = install_dir_ / "velmora";
    write_file(target_, "#!/bin/sh\necho 1.1.0\n");
    // Replaces the mode instead of adding to it: 0750, executable for the owner and closed to
    // other users.
    fs::permissions(target_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }

  static std::string url(const std::string& path) {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }
  // A second call for the same path replaces the handler. Handlers stay in the map after their
  // test ends, so they must not refer to its local variables.
  static void route(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(handler);
  }
  static void serve_bytes(const std::string& path, std::string bytes) {
    // The bytes move into the handler and live as long as the route. set_content announces their
    // size, unlike the chunked routes of some tests.
    route(path, [bytes = std::move(bytes)](const httplib::Request&, httplib::Response& response) {
      response.set_content(bytes, "application/octet-stream");
    });
  }
  static int hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    // A path that was not requested yet gives 0, because the lookup creates the entry.
    return hits_[path];
  }
  // A manifest offering `url_path` with `sig` (a file in dir_).
  static json manifest_doc(const std::string& version, const std::string& url_path,
                           const std::string& sig) {
    // The signature of the Windows entry would not verify. A check that succeeds therefore also
    // shows that the entry of another platform is not examined.
    return {{"version", version},
            {"notes", "## " + version + "\n+ Algo nuevo"},
            {"platforms",
             {{"windows-x86_64", {{"url", url("/w.exe")}, {"signature", "AAAA"}}},
              {"linux-x86_64",
               {{"url", url(url_path)}, {"signature", base64(read_file(dir_ / sig))}}}}}};
  }
  // The same, served at /<name>/latest.json; its address.
  static std::string manifest(const std::string& name, const std::string& version,
                              const std::string& url_path, const std::string& sig) {
    // The text is made when the route is set, with the signature file read at that moment. A
    // changed file needs a new call.
    route("/" + name + "/latest.json", [text = manifest_doc(version, url_path, sig).dump()](
                                           const httplib::Request&, httplib::Response& response) {
      response.set_content(text, "application/json");
    });
    return url("/" + name + "/latest.json");
  }

  // Settings for a 1.1.0 program that trusts the test key and the test CA. Fields not set here,
  // such as the platform, the check deadline and the minimum rate, keep their defaults.
  update::Config config(const std::string& endpoint) const {
    update::Config c;
    c.endpoint = endpoint;
    // The whole public key file goes in as base64, the same form in which the manifest carries a
    // signature.
    c.public_key = base64(read_file(dir_ / "good.pub"));
    c.current_version = "1.1.0";
    c.target = target_;
    c.http.ca_file = (dir_ / "ca.pem").string();
    // Two seconds here and for the rate window keep the tests of slow servers short; the program's
    // own settings use 30.
    c.http.stall_seconds = 2;
    c.package_rate_window_seconds = 2;
    return c;
  }

  // The install folder holds the program file and nothing else.
  void expect_untouched(const std::string& before) const {
    // The listing matters as much as the content: a temporary package left beside the program
    // would fail the comparison of names.
    EXPECT_EQ(read_file(target_), before);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(install_dir_)) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"velmora"});
  }

  static inline fs::path dir_;
  static inline std::unique_ptr<httplib::SSLServer> server_;
  static inline std::thread thread_;
  static inline int port_ = 0;
  // Guards routes_ and hits_, which the test thread and the server's threads both use.
  static inline std::mutex mutex_;
  static inline std::map<std::string, Handler> routes_;
  static inline std::map<std::string, int> hits_;
  // Atomic because the server's threads read it, without the mutex, while the test thread sets it.
  static inline std::atomic<bool> quit_{false};
  // Set anew for each test, unlike the static members above, which last for the whole suite.
  fs::path install_dir_;
  fs::path target_;
};

TEST_F(Updates, SignaturesOfOurKeyPassAndEverythingElseIsRefused) {
  const auto key = update::parse_public_key(base64(read_file(dir_ / "good.pub")));
  const auto good = read_file(dir_ / "pkg.sig");
  const auto lines = lines_of(good);
  // The rows below index these lines, so anything but four has to end the test here.
  ASSERT_EQ(lines.size(), 4u);
  // One byte more than was signed, so the signature is sound but the file no longer matches it.
  write_file(dir_ / "pkg.tampered", read_file(dir_ / "pkg") + "x");
  // The row with "!" appended to the third line leaves the file's own signature intact and still
  // has to fail, because a second signature covers the trusted comment. The shortened, empty and
  // oversized texts must be refused as malformed.
  const struct {
    const char* file;
    std::string signature;
    std::string reason;  // empty: passes
  } cases[] = {
      {"pkg", good, ""},
      // Only the prehashed kind: the legacy one, and a prehashed signature
      // relabelled as legacy over the file that is the hash, are refused.
      {"pkg", read_file(dir_ / "pkg.legacy"), "algoritmo de firma no admitido"},
      {"hash", read_file(dir_ / "hash.relabelled"), "algoritmo de firma no admitido"},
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
  // Acceptance returns the trusted comment and requires an empty reason. A refusal compares its
  // message with the reason, so a row that should pass fails there too.
  for (const auto& c : cases) {
    try {
      EXPECT_EQ(update::verify_file(dir_ / c.file, c.signature, key), "velmora 1.2.0 linux-x86_64");
      EXPECT_EQ(c.reason, "") << "accepted " << c.file;
    } catch (const update::SignatureError& error) {
      EXPECT_EQ(std::string(error.what()), c.reason) << c.file;
    }
  }
  // Without the file, the same checks but the file's own signature.
  EXPECT_EQ(update::verify_trusted_comment(good, key), "velmora 1.2.0 linux-x86_64");
  EXPECT_THROW(update::verify_trusted_comment(read_file(dir_ / "hash.relabelled"), key),
               update::SignatureError);
}

TEST_F(Updates, TheBuildsSettingsAreUsable) {
  const auto built = commands::build_update_config("1.1.0");
  EXPECT_TRUE(built.endpoint.starts_with("https://"));
  EXPECT_TRUE(built.endpoint.ends_with("latest.json"));
  // 152 characters of base64 stand for 112 to 114 bytes, so a key that was cut short fails here
  // even if it can still be decoded.
  EXPECT_EQ(built.public_key.size(), 152u);
  EXPECT_NO_THROW(update::parse_public_key(built.public_key));
  // An empty path means the system's certificate store. The CA file is a setting that the tests
  // fill in.
  EXPECT_TRUE(built.http.ca_file.empty());
  EXPECT_EQ(built.platform, "linux-x86_64");
  // The splash waits for the check; a package slower than 1 KiB/s over 30 s fails.
  EXPECT_EQ(built.check_deadline, std::chrono::seconds(8));
  EXPECT_EQ(built.min_package_bytes_per_second, 1024u);
  EXPECT_EQ(built.package_rate_window_seconds, 30);
  EXPECT_EQ(built.http.stall_seconds, 30);
}

TEST_F(Updates, CheckOffersOnlyANewerVersionAndKeepsIt) {
  FakeShell shell;
  FakePlatform platform;
  app::Host host{shell, platform};

  // "1.1" equals the running 1.1.0, so the check answers null, keeps nothing, and an install has
  // nothing to work on.
  commands::set_update_config(config(manifest("equal", "1.1", "/pkg", "pkg.sig")));
  EXPECT_TRUE(ok_with(shell.invoke("main", "update_check"), nullptr));
  EXPECT_TRUE(ok_with(shell.invoke("main", "update_pending"), nullptr));
  EXPECT_EQ(error_of(shell.invoke("main", "update_install")),
            "No hay ninguna actualización pendiente");

  commands::set_update_config(config(manifest("newer", "1.2.0", "/pkg", "pkg.sig")));
  const json offer = {{"version", "1.2.0"},
                      {"actual", "1.1.0"},
                      {"notas", "## 1.2.0\n+ Algo nuevo"},
                      {"instalable", true}};
  // Asked by the splash window and then read by the main one: the offer is kept for the whole
  // program, not per window. Reading it twice shows that update_pending does not use it up.
  EXPECT_TRUE(ok_with(shell.invoke("splash", "update_check"), offer));
  EXPECT_TRUE(ok_with(shell.invoke("main", "update_pending"), offer));
  EXPECT_TRUE(ok_with(shell.invoke("main", "update_pending"), offer));

  // Failed or empty checks leave the slot as it was.
  manifest("older", "1.0.9", "/pkg", "pkg.sig");
  // The version is newer than the running one, so the missing Linux entry is what turns this into
  // an error.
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
      {url("/found/latest.json"),
       "No se pudo comprobar si hay actualizaciones: el servidor respondió 302"},
  };
  // One byte over the limit with its size announced, so the refusal can come before the body is
  // read.
  serve_bytes("/huge/latest.json", std::string(update::kMaxManifestBytes + 1, ' '));
  // A redirect without a place to go: its body is not the manifest.
  route("/found/latest.json", [](const httplib::Request&, httplib::Response& response) {
    // There is no Location header to follow. The status has to be reported, and the version in the
    // body must not be taken for an offer.
    response.status = 302;
    response.set_content(json{{"version", "9.0.0"}}.dump(), "application/json");
  });
  // Each round changes the settings and runs a check that finds nothing or fails. The pending
  // offer must still be the 1.2.0 one from above, so neither step may clear it.
  for (const auto& c : cases) {
    commands::set_update_config(config(c.endpoint));
    const auto reply = shell.invoke("main", "update_check");
    if (c.error.empty()) {
      EXPECT_TRUE(ok_with(reply, nullptr)) << c.endpoint;
    } else {
      EXPECT_EQ(error_of(reply), c.error);
    }
    EXPECT_TRUE(ok_with(shell.invoke("main", "update_pending"), offer)) << c.endpoint;
  }
}

TEST_F(Updates, TheCheckTrustsOnlyVerifiedServers) {
  const auto endpoint = manifest("tls", "1.2.0", "/pkg", "pkg.sig");
  const auto port = std::to_string(port_);
  route("/redirect/latest.json", [port](const httplib::Request&, httplib::Response& response) {
    // Points to the same manifest on the same port but over plain http, so following the redirect
    // would leave TLS.
    response.set_redirect("http://127.0.0.1:" + port + "/tls/latest.json");
  });
  // The unchanged endpoint passes, so each refusal below comes from the one condition its row
  // changes.
  ASSERT_TRUE(update::check(config(endpoint)));
  // In order: an issuer the system store does not know, a host name that is not in the
  // certificate, plain http asked for directly, and plain http reached through a redirect.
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
      // Looks for a fragment, because the rest of the message is worded by the libraries
      // underneath. The fixed prefix is checked in full.
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
  }
}

TEST_F(Updates, AFailedInstallLeavesTheProgramAndKeepsTheUpdate) {
  FakeShell shell;
  FakePlatform platform;
  app::Host host{shell, platform};
  const auto before = read_file(target_);
  const auto package = read_file(dir_ / "pkg");
  serve_bytes("/pkg", package);
  serve_bytes("/tampered", package + "x");
  route("/stall", [](const httplib::Request&, httplib::Response& response) {
    // Announces 1,000,000 bytes, sends half at once and then stays silent for 4 s, twice the stall
    // limit of config(). Returning false ends the transfer.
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
  // Never quiet for long, but about 500 B/s: the stall limit alone would wait for hours.
  route("/trickle", [](const httplib::Request&, httplib::Response& response) {
    // 100 bytes every 200 ms is about 500 bytes per second, under the minimum of 1024, while the
    // gaps stay far below the 2 s stall limit. So the rate check has to stop it.
    response.set_content_provider(1000000, "application/octet-stream",
                                  [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                                    const std::string piece(100, 't');
                                    return !quit_ && sink.write(piece.data(), piece.size());
                                  });
  });
  // Final answers of the 3xx kind, with the package as their body.
  for (const int status : {300, 302, 307}) {
    // The status and the package are captured by value, because the handler outlives this round of
    // the loop.
    route("/status" + std::to_string(status),
          [status, package](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_content(package, "application/octet-stream");
          });
  }
  // "/gone" has no route, so the server's lookup answers 404.
  const struct {
    std::string name;
    std::string path;
    std::string reason;
  } cases[] = {
      {"tampered", "/tampered", "la firma no corresponde al archivo"},
      {"notfound", "/gone", "el servidor respondió 404"},
      {"stall", "/stall", "el servidor dejó de enviar datos durante 2 s"},
      {"trickle", "/trickle", "la descarga va demasiado lenta: menos de 1 KiB/s durante 2 s"},
      {"status300", "/status300", "el servidor respondió 300"},
      {"status302", "/status302", "el servidor respondió 302"},
      {"status307", "/status307", "el servidor respondió 307"},
  };
  for (const auto& c : cases) {
    commands::set_update_config(config(manifest(c.name, "1.2.0", c.path, "pkg.sig")));
    // The check passes for each row because it sees the manifest and a genuine signature. The
    // fault is in the download and shows up only at install.
    ASSERT_TRUE(shell.invoke("main", "update_check")->at("ok").get<bool>());
    EXPECT_EQ(error_of(shell.invoke("main", "update_install")),
              "No se pudo instalar la actualización: " + c.reason)
        << c.name;
    // Counted after the first attempt, so the retry must add exactly one request: no partial file
    // is reused and no attempt is repeated behind the caller's back.
    const auto first = hits(c.path);
    expect_untouched(before);
    // The offer survives the failure, so the user can try again without another check.
    EXPECT_EQ(shell.invoke("main", "update_pending")->at("value").at("version"), "1.2.0");
    // A retry downloads again.
    EXPECT_EQ(error_of(shell.invoke("main", "update_install")),
              "No se pudo instalar la actualización: " + c.reason)
        << c.name;
    EXPECT_EQ(hits(c.path), first + 1) << c.name;
    expect_untouched(before);
  }
  // After all the failed rounds no restart may be waiting and no window may have been closed.
  EXPECT_FALSE(commands::take_restart());
  EXPECT_TRUE(shell.closed.empty());
}

// A signature that does not pass, or a genuine one that does not fit the
// offer (another version, an older one, another platform), is refused by the
// check, so nothing is offered; an install asked for it anyway fetches
// nothing and writes nothing.
TEST_F(Updates, OnlyAPackageSignedForTheOfferedVersionAndPlatformIsTaken) {
  FakeShell shell;
  FakePlatform platform;
  app::Host host{shell, platform};
  const auto before = read_file(target_);
  serve_bytes("/pkg", read_file(dir_ / "pkg"));
  serve_bytes("/hash", read_file(dir_ / "hash"));
  std::string truncated = read_file(dir_ / "pkg.sig");
  // Thirty characters off the end shorten the last line, the signature over the trusted comment.
  // The first three lines stay whole.
  truncated.resize(truncated.size() - 30);
  write_file(dir_ / "pkg.truncated", truncated);
  const std::string invalid = "la actualización no es válida (";
  // The row "older" is the one where the two reasons differ. The check finds 1.0.0 no newer than
  // 1.1.0 and answers null, while an install asked for it directly has to refuse it by itself.
  const struct {
    std::string name;
    std::string version;  // what the manifest says
    std::string path;
    std::string sig;
    std::string check_reason;  // empty: the check finds no update
    std::string install_reason;
  } cases[] = {
      {"rollback", "9.9.9", "/pkg", "pkg.old",
       invalid + "la firma es de la versión 1.0.0, no de la 9.9.9)",
       invalid + "la firma es de la versión 1.0.0, no de la 9.9.9)"},
      {"older", "1.0.0", "/pkg", "pkg.old", "",
       invalid + "la versión firmada 1.0.0 no es más nueva que la 1.1.0)"},
      {"platform", "1.2.0", "/pkg", "pkg.win",
       invalid + "la firma es para windows-x86_64, no para linux-x86_64)",
       invalid + "la firma es para windows-x86_64, no para linux-x86_64)"},
      {"unnamed", "1.2.0", "/pkg", "pkg.plain",
       invalid + "la firma no dice qué versión es ni para qué sistema)",
       invalid + "la firma no dice qué versión es ni para qué sistema)"},
      {"legacy", "1.2.0", "/pkg", "pkg.legacy", "algoritmo de firma no admitido",
       "algoritmo de firma no admitido"},
      {"relabelled", "1.2.0", "/hash", "hash.relabelled", "algoritmo de firma no admitido",
       "algoritmo de firma no admitido"},
      {"otherkey", "1.2.0", "/pkg", "pkg.other", "la firma es de otra clave",
       "la firma es de otra clave"},
      {"truncated", "1.2.0", "/pkg", "pkg.truncated", "firma mal formada", "firma mal formada"},
  };
  for (const auto& c : cases) {
    const auto endpoint = manifest(c.name, c.version, c.path, c.sig);
    const auto settings = config(endpoint);
    commands::set_update_config(settings);
    // Rows and tests share "/pkg", so the count is compared with its value before the row and not
    // with zero.
    const auto fetched = hits(c.path);
    const auto reply = shell.invoke("main", "update_check");
    if (c.check_reason.empty()) {
      EXPECT_TRUE(ok_with(reply, nullptr)) << c.name;
    } else {
      EXPECT_EQ(error_of(reply), std::string(update::kCheckFailed) + c.check_reason) << c.name;
    }
    EXPECT_TRUE(ok_with(shell.invoke("main", "update_pending"), nullptr)) << c.name;

    // Built from the same manifest without going through the check, which gives install() a
    // release the commands would not have offered.
    const auto release =
        update::parse_manifest(manifest_doc(c.version, c.path, c.sig).dump(), "linux-x86_64");
    try {
      update::install(settings, release, {});
      ADD_FAILURE() << "installed " << c.name;
    } catch (const update::UpdateError& error) {
      EXPECT_EQ(std::string(error.what()), c.install_reason) << c.name;
    }
    // An unchanged count shows that the signed comment is judged before the download starts.
    EXPECT_EQ(hits(c.path), fetched) << c.name;
    expect_untouched(before);
  }
}

// Overall deadline of the check: a server that sends a byte every 20 s never
// trips the stall limit, and the splash waits for the check.
TEST_F(Updates, ATricklingServerHoldsTheCheckForEightSecondsAtMost) {
  FakeShell shell;
  FakePlatform platform;
  app::Host host{shell, platform};
  route("/slow/latest.json", [](const httplib::Request&, httplib::Response& response) {
    // Announces 590 bytes but sends one at a time, so the response cannot finish while the check
    // is waiting.
    response.set_content_provider(590, "application/json",
                                  [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    // The first byte goes out at once. Each later one waits 200
                                    // times 100 ms, which is 20 s, in short steps so that quit_
                                    // can end the wait early.
                                    for (int i = 0; offset > 0 && i < 200 && !quit_; ++i) {
                                      std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                    }
                                    return !quit_ && sink.write("{", 1);
                                  });
  });
  auto settings = config(url("/slow/latest.json"));
  // Raised above the 20 s gap, so the stall limit cannot fire and the overall deadline of 8 s is
  // what ends the check.
  settings.http.stall_seconds = 30;
  commands::set_update_config(settings);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(error_of(shell.invoke("splash", "update_check")),
            "No se pudo comprobar si hay actualizaciones: el servidor no terminó de responder en "
            "8 s");
  const auto took = std::chrono::steady_clock::now() - start;
  // The lower bound rules out an early failure for some other reason, with 100 ms of tolerance.
  // The upper bound leaves one second for the deadline to take effect.
  EXPECT_GE(took, std::chrono::milliseconds(7900));
  EXPECT_LE(took, std::chrono::seconds(9));
  EXPECT_TRUE(ok_with(shell.invoke("main", "update_pending"), nullptr));
}

TEST_F(Updates, DownloadsLargerThanAllowedAreRefused) {
  const auto before = read_file(target_);
  serve_bytes("/big", read_file(dir_ / "big"));
  // The same bytes without an announced size.
  route("/bigchunked",
        [big = read_file(dir_ / "big")](const httplib::Request&, httplib::Response& response) {
          response.set_chunked_content_provider(
              "application/octet-stream", [big](std::size_t offset, httplib::DataSink& sink) {
                // Pieces of 64 KiB, 160 in all, with min() for what is left at the end. done()
                // closes the chunked response; without it the client would go on waiting.
                const auto n = std::min<std::size_t>(65536, big.size() - offset);
                sink.write(big.data() + offset, n);
                if (offset + n == big.size()) {
                  sink.done();
                }
                return true;
              });
        });
  // The announced size can be refused from the header. Without one the limit has to be applied to
  // the bytes as they arrive, hence the two different messages.
  const struct {
    const char* path;
    const char* reason;
  } cases[] = {
      {"/big", "el archivo anunciado es demasiado grande"},
      {"/bigchunked", "el archivo es demasiado grande"},
  };
  for (const auto& c : cases) {
    // The signature over the big file is genuine, so the size is the sole ground for refusal.
    auto settings = config(manifest("toolarge", "1.2.0", c.path, "big.sig"));
    // 1 MiB against a file of 10 MiB.
    settings.max_package_bytes = 1 << 20;
    // The check succeeds because the manifest does not state a size; the limit applies to the
    // download.
    const auto release = update::check(settings);
    ASSERT_TRUE(release);
    // Stays 0 if the download is refused before the first progress call, which the bound below
    // allows.
    std::uint64_t written = 0;
    try {
      update::install(settings, *release,
                      [&written](std::uint64_t received, auto) { written = received; });
      ADD_FAILURE() << "installed " << c.path;
    } catch (const update::UpdateError& error) {
      EXPECT_EQ(std::string(error.what()), c.reason) << c.path;
    }
    // Progress may come up to the limit but not past it, so the piece that would cross it must not
    // be reported.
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

  // One final event would satisfy the sums below, so this asks for a download reported in steps.
  ASSERT_GT(shell.events.size(), 10u);
  std::uint64_t last = 0;
  bool half_seen = false;
  for (const auto& [event, payload] : shell.events) {
    EXPECT_EQ(event, "update-progress");
    EXPECT_EQ(payload.at("total"), 10485760);
    const auto received = payload.at("bajado").get<std::uint64_t>();
    // Strictly greater: an event that repeats the previous count, or an opening one with 0 bytes,
    // would fail.
    EXPECT_GT(received, last);
    half_seen = half_seen || (last < 5242880 && received >= 5242880);
    last = received;
  }
  EXPECT_TRUE(half_seen);
  EXPECT_EQ(last, 10485760u);
  // Compares the installed file in full, which also shows that the pieces were written in order.
  EXPECT_EQ(read_file(target_), big);
  // A successful install leaves the program's absolute path behind for the restart.
  EXPECT_EQ(commands::take_restart(), fs::absolute(target_));
}

TEST_F(Updates, AGoodPackageReplacesTheProgramAndClosesEveryWindow) {
  FakeShell shell;
  FakePlatform platform;
  app::Host host{shell, platform};
  // This test needs a started host, because it goes on to wait for the window loop to end.
  ASSERT_FALSE(host.start());
  // No size announced: chunked transfer.
  route("/chunked",
        [pkg = read_file(dir_ / "pkg")](const httplib::Request&, httplib::Response& response) {
          response.set_chunked_content_provider(
              "application/octet-stream", [pkg](std::size_t offset, httplib::DataSink& sink) {
                // The 4029 bytes go out as four pieces of 1000 and one of 29, and the last one
                // calls done().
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
    // With no announced size the total must be null, so that a window can tell "unknown" from a
    // real number.
    EXPECT_TRUE(payload.at("total").is_null()) << payload;
  }
  // The last event carries the full size, although the total was not known beforehand.
  EXPECT_EQ(shell.events.back().second.at("bajado"), read_file(dir_ / "pkg").size());
  EXPECT_EQ(read_file(target_), read_file(dir_ / "pkg"));
  // A download brings no file mode with it, so the installer has to make the new program
  // executable itself.
  EXPECT_TRUE((fs::status(target_).permissions() & fs::perms::owner_exec) != fs::perms::none);
  EXPECT_EQ(commands::take_restart(), fs::absolute(target_));
  // The windows close after the answer, ending the window loop.
  EXPECT_TRUE(shell.pump_until([&] { return shell.ended; }));
  // The temporary file must have become the program: nothing else may be left in the folder.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(install_dir_)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"velmora"});
}

// Closing every window ends the program: a download under way stops, nothing
// is replaced and nothing restarts (the host's end is the launcher's, after
// its window loop).
TEST_F(Updates, ClosingTheLastWindowCancelsTheDownload) {
  FakeShell shell;
  FakePlatform platform;
  const auto before = read_file(target_);
  // Static because the route's handler sets it and stays in routes_ after this test; a reference
  // to a local variable would dangle.
  static std::atomic<bool> started{false};
  // Cleared by hand, since a static keeps its value if the test is run again in the same process.
  started = false;
  // Half the package at once, the rest 5 s later: long enough to close meanwhile.
  route("/slowpkg", [pkg = read_file(dir_ / "pkg")](const httplib::Request&,
                                                    httplib::Response& response) {
    response.set_content_provider(pkg.size(), "application/octet-stream",
                                  [pkg](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    if (offset == 0) {
                                      sink.write(pkg.data(), pkg.size() / 2);
                                      started = true;
                                      return true;
                                    }
                                    for (int i = 0; i < 50 && !quit_; ++i) {
                                      // Fifty waits of 100 ms make the 5 s, in steps so that quit_
                                      // can cut them short.
                                      std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                    }
                                    return sink.write(pkg.data() + offset, pkg.size() - offset);
                                  });
  });
  // Held by pointer so that the test can destroy the host while the shell and the platform live
  // on.
  auto host = std::make_unique<app::Host>(shell, platform);
  commands::set_update_config(config(manifest("closing", "1.2.0", "/slowpkg", "pkg.sig")));
  ASSERT_FALSE(host->start());
  ASSERT_TRUE(shell.invoke("main", "update_check")->at("ok").get<bool>());
  // Returns without waiting for the answer, which leaves this thread free to close the windows
  // during the download.
  const auto reply = shell.invoke_later("main", "update_install");
  // Waits up to 10 s for the first half to go out, so that closing really meets a download under
  // way and not one that has yet to start.
  for (int i = 0; i < 1000 && !started; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(started);
  for (const auto& label : {"splash", "main"}) {
    shell.close(label);
  }
  ASSERT_TRUE(shell.ended);
  shell.run();
  host.reset();  // as the launcher does once its loop has ended

  // The answer is posted to the window thread (in the launcher it is gone).
  ASSERT_TRUE(shell.pump_until([&] { return reply->get().has_value(); }));
  // The command still answers, with a reason of its own for the cancelled download instead of a
  // network error.
  EXPECT_EQ(json::parse(*reply->get()).at("error"),
            "No se pudo instalar la actualización: se canceló al cerrar el programa");
  expect_untouched(before);
  EXPECT_FALSE(commands::take_restart());
}

TEST_F(Updates, WhatAnUnfinishedInstallLeftIsRemovedAtTheNextStart) {
  FakeShell shell;
  FakePlatform platform;
  // The first three names follow the pattern of this program's temporary files. The other
  // program's file and the text file must survive the clean-up.
  for (const char* name : {".velmora.update-Ab12Cd", ".velmora.update-Zz9999",
                           ".velmora.update-held00", ".other.update-123456", "notas.txt"}) {
    write_file(install_dir_ / name, std::string(1000, 'x'));
  }
  // A directory and a link whose names fit the pattern: the clean-up may remove regular files
  // only. The link leads to the program itself, whose content is checked at the end.
  fs::create_directory(install_dir_ / ".velmora.update-dir000");
  fs::create_symlink(target_, install_dir_ / ".velmora.update-link00");
  // One that another running launcher is downloading into: it holds its lock.
  const int held = ::open((install_dir_ / ".velmora.update-held00").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // The lock belongs to this open file description, so a clean-up that opens the file again is
  // refused the lock even though it runs in the same process.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  {
    app::Host host{shell, platform};
    // Set before start(), so that the clean-up begun there looks in this test's folder. The
    // address has no route, as no check is made.
    commands::set_update_config(config(url("/none/latest.json")));
    ASSERT_FALSE(host.start());
  }  // the clean-up runs off the window thread; the host waits for it
  ::close(held);
  // A set, because a directory is listed in no particular order.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(install_dir_)) {
    names.insert(entry.path().filename().string());
  }
  // Of the names that fit, just the two unlocked regular files are gone.
  EXPECT_EQ(names,
            (std::set<std::string>{"velmora", ".velmora.update-held00", ".velmora.update-dir000",
                                   ".velmora.update-link00", ".other.update-123456", "notas.txt"}));
  EXPECT_EQ(read_file(target_), "#!/bin/sh\necho 1.1.0\n");
}

// Programs the launcher starts (a browser for a link) must not inherit the
// half-written package.
TEST_F(Updates, TheDownloadIsNotInheritedByStartedPrograms) {
  serve_bytes("/pkg", read_file(dir_ / "pkg"));
  const auto settings = config(manifest("cloexec", "1.2.0", "/pkg", "pkg.sig"));
  const auto release = update::check(settings);
  ASSERT_TRUE(release);
  int seen = 0;
  int inherited = 0;
  // The progress callback runs while the package is being written, which is the moment when its
  // descriptor is open and can be inspected through /proc/self/fd.
  update::install(settings, *release, [&](std::uint64_t, std::optional<std::uint64_t>) {
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      const auto to = fs::read_symlink(entry.path(), error).filename().string();
      // A descriptor may be closed between listing it and reading its link, for instance by a
      // server thread. Such entries and those of other files are skipped.
      if (error || !to.starts_with(".velmora.update-")) {
        continue;
      }
      ++seen;
      // The entry's name is the descriptor number. FD_CLOEXEC makes the system close it when
      // another program is executed.
      const int flags = ::fcntl(std::stoi(entry.path().filename().string()), F_GETFD);
      inherited += (flags & FD_CLOEXEC) == 0 ? 1 : 0;
    }
  });
  // Without this the next check would also pass if the search had not found the file at all.
  EXPECT_GT(seen, 0);
  EXPECT_EQ(inherited, 0);
  EXPECT_EQ(read_file(target_), read_file(dir_ / "pkg"));
}

// A user who may not write the program or its folder: the write bits go, and
// a root test thread takes the file-system rights of "nobody" (rights are per
// thread; the task threads it starts inherit them).
class ReadOnlyProgram {
 public:
  ReadOnlyProgram(fs::path folder, fs::path file)
      : folder_(std::move(folder)), file_(std::move(file)) {
    constexpr auto writes =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // Both need it: the file's own write bit blocks a change in place, and the folder's blocks
    // renaming another file over it.
    fs::permissions(file_, writes, fs::perm_options::remove);
    fs::permissions(folder_, writes, fs::perm_options::remove);
    // Root passes over permission bits, so removing them would have no effect on it. An ordinary
    // user needs the bits alone.
    if (root_) {
      ::setfsgid(65534);
      ::setfsuid(65534);
    }
  }
  // A copy would restore the rights when destroyed, while the original still counts on them being
  // gone.
  ReadOnlyProgram(const ReadOnlyProgram&) = delete;
  ReadOnlyProgram& operator=(const ReadOnlyProgram&) = delete;
  ~ReadOnlyProgram() {
    // The identity comes back first, because the user taken on above does not own these paths and
    // could not change their modes.
    if (root_) {
      ::setfsuid(0);
      ::setfsgid(0);
    }
    // Returns the owner's write bit only, which is enough for the fixture to delete the folder
    // afterwards.
    fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::add);
    fs::permissions(file_, fs::perms::owner_write, fs::perm_options::add);
  }

 private:
  fs::path folder_;
  fs::path file_;
  // Initialised before the constructor body uses it. The effective user id is not altered by
  // setfsuid, so it can be asked for here once and relied on in the destructor.
  bool root_ = ::geteuid() == 0;
};

TEST_F(Updates, AProgramTheUserCannotReplaceIsOfferedButNotDownloaded) {
  FakeShell shell;
  FakePlatform platform;
  app::Host host{shell, platform};
  const auto before = read_file(target_);
  serve_bytes("/pkg", read_file(dir_ / "pkg"));
  commands::set_update_config(config(manifest("readonly", "1.2.0", "/pkg", "pkg.sig")));
  // Other tests fetch the same path, so the count is taken beforehand and must not move.
  const auto fetched = hits("/pkg");
  {
    // Lasts until the end of the block. The commands inside run with the reduced rights, and the
    // destructor gives them back even if the block is left early.
    const ReadOnlyProgram readonly(install_dir_, target_);
    // The same offer as for a writable program, except that "instalable" is false: the user learns
    // of the version although it cannot be installed from here.
    const json offer = {{"version", "1.2.0"},
                        {"actual", "1.1.0"},
                        {"notas", "## 1.2.0\n+ Algo nuevo"},
                        {"instalable", false}};
    EXPECT_TRUE(ok_with(shell.invoke("splash", "update_check"), offer));
    EXPECT_TRUE(ok_with(shell.invoke("main", "update_pending"), offer));
    EXPECT_EQ(error_of(shell.invoke("main", "update_install")),
              "No se pudo instalar la actualización: este programa no se puede reemplazar desde "
              "aquí; actualízalo con el gestor de paquetes de tu sistema");
    // The refusal has to come before the download, not when the finished file fails to replace the
    // program.
    EXPECT_EQ(hits("/pkg"), fetched);
    EXPECT_TRUE(ok_with(shell.invoke("main", "update_pending"), offer));
  }
  // Compared after the rights are back: with those of "nobody", a root test thread could not read
  // the program's 0750 file.
  expect_untouched(before);
  EXPECT_FALSE(commands::take_restart());
}

}  // namespace
}  // namespace velmora::testing
