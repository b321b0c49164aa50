/*
 * Turns the text of an update manifest into the Release for one platform, throwing ManifestError
 * at the first thing wrong. Size and nesting are checked before the parse, fields after it. The
 * address and signature come from the platform's entry or, without "platforms", from the top
 * level. The signature is only decoded here, not checked against anything.
 */
#include "update/manifest.h"

#include <nlohmann/json.hpp>

#include "update/minisign.h"
#include "update/version.h"
#include "util/json_nesting.h"

namespace velmora::update {

namespace {

constexpr std::size_t kMaxDepth = 16;
constexpr std::size_t kMaxUrl = 2048;
constexpr std::size_t kMaxVersion = 64;

// The pointer leads into `object` and lasts only as long as it does.
const nlohmann::json* member(const nlohmann::json& object, const char* name) {
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

std::string text_member(const nlohmann::json& object, const char* name, std::size_t max) {
  const auto* value = member(object, name);
  if (value == nullptr || value->is_null()) {
    throw ManifestError(std::string("el manifiesto no tiene «") + name + "»");
  }
  if (!value->is_string()) {
    throw ManifestError(std::string("«") + name + "» del manifiesto no es un texto");
  }
  const auto& text = value->get_ref<const std::string&>();
  // Counts bytes, not characters, and comes before the copy is made.
  if (text.size() > max) {
    throw ManifestError(std::string("«") + name + "» del manifiesto es demasiado largo");
  }
  return text;
}

}  // namespace

Release parse_manifest(std::string_view json_text, std::string_view platform) {
  if (json_text.size() > kMaxManifestBytes) {
    throw ManifestError("el manifiesto es demasiado grande");
  }
  // Deep nesting is refused before parsing, so the parse needs no callback.
  if (util::json_nested_deeper_than(json_text, kMaxDepth)) {
    throw ManifestError("el manifiesto está demasiado anidado");
  }
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(json_text.begin(), json_text.end());
  } catch (const nlohmann::json::exception&) {
    throw ManifestError("el manifiesto no es JSON válido");
  }
  if (!doc.is_object()) {
    throw ManifestError("el manifiesto no es un objeto JSON");
  }

  Release release;
  release.version = text_member(doc, "version", kMaxVersion);
  // Only tests the form; the release keeps the text as written.
  if (!parse_version(release.version)) {
    throw ManifestError("la versión del manifiesto no es válida: " + release.version);
  }
  if (const auto* notes = member(doc, "notes"); notes != nullptr && !notes->is_null()) {
    if (!notes->is_string()) {
      throw ManifestError("«notes» del manifiesto no es un texto");
    }
    release.notes = notes->get<std::string>();
  }

  // Once "platforms" is there, the top level no longer serves as a fallback: a platform missing
  // from it is an error.
  const nlohmann::json* entry = &doc;
  if (const auto* platforms = member(doc, "platforms");
      platforms != nullptr && !platforms->is_null()) {
    if (!platforms->is_object()) {
      throw ManifestError("«platforms» del manifiesto no es un objeto");
    }
    entry = member(*platforms, std::string(platform).c_str());
    if (entry == nullptr || !entry->is_object()) {
      throw ManifestError("el manifiesto no ofrece la plataforma " + std::string(platform));
    }
  }
  release.url = text_member(*entry, "url", kMaxUrl);
  if (!release.url.starts_with("https://")) {
    throw ManifestError("la dirección de descarga no es https");
  }
  const auto signature = text_member(*entry, "signature", 8192);
  try {
    // Rethrown as ManifestError, so callers need not know the decoder's own error type.
    release.signature = decode_base64(signature);
  } catch (const SignatureError&) {
    throw ManifestError("la firma del manifiesto no es base64 válido");
  }
  return release;
}

}  // namespace velmora::update
