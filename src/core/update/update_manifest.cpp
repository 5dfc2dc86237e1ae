/*
 * Turns a manifest body into a Release, stopping at the first thing that is wrong. The content
 * type and the JSON syntax come first, then the version, the platform's entry and that entry's
 * members. A member of the wrong type counts as missing. A Release answered from here has a
 * version, url and signature that are not empty, while notes and date may be.
 */
#include "core/update/update_manifest.h"

#include "core/channel/json.h"

namespace scrivlet::update {
namespace {

constexpr std::string_view kNotJson = "更新清单尚未发布（服务端返回的不是 JSON）";
constexpr std::string_view kNotObject = "更新清单内容无效";

std::string string_member(const Json& object, const char* name) {
  auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

Result<Release> parse_manifest(std::string_view body, const std::optional<std::string>& content_type,
                               std::span<const std::string_view> platform_keys) {
  // A substring is enough, so "application/json; charset=utf-8" passes. Without a content type the
  // body alone decides.
  if (content_type && content_type->find("json") == std::string::npos) {
    return fail(std::string(kNotJson));
  }
  // The last argument turns exceptions off: a syntax error gives a discarded value instead.
  const Json manifest = Json::parse(body, nullptr, false);
  if (manifest.is_discarded()) return fail(std::string(kNotJson));
  if (!manifest.is_object()) return fail(std::string(kNotObject));

  Release release;
  release.version = string_member(manifest, "version");
  if (release.version.empty()) return fail("the `version` field was not set on the updater response");
  release.notes = string_member(manifest, "notes");
  release.pub_date = string_member(manifest, "pub_date");

  auto platforms = manifest.find("platforms");
  if (platforms == manifest.end() || !platforms->is_object()) {
    return fail("the `platforms` field was not set on the updater response");
  }
  const Json* entry = nullptr;
  // The first key that holds an object wins; an entry of another type is passed over and the next
  // key tried.
  for (std::string_view key : platform_keys) {
    auto it = platforms->find(std::string(key));
    if (it != platforms->end() && it->is_object()) {
      entry = &*it;
      break;
    }
  }
  if (entry == nullptr) {
    // Names the last, least specific key; back() needs `platform_keys` not to be empty.
    return fail("the platform `" + std::string(platform_keys.back()) +
                "` was not found on the updater response `platforms` object");
  }
  release.url = string_member(*entry, "url");
  if (release.url.empty()) return fail("the `url` field was not set on the updater response");
  release.signature = string_member(*entry, "signature");
  if (release.signature.empty()) {
    return fail("the `signature` field was not set on the updater response");
  }
  return release;
}

}  // namespace scrivlet::update
