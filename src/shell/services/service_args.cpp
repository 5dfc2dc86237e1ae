/*
 * Decodes the members of an operation's JSON arguments into typed values or a failure that names
 * the member and the operation. The getters look a member up through member() and then check its
 * type. They differ in what absence means: a failure, an empty value or the caller's fallback.
 */
#include "shell/services/service_args.h"

#include "core/channel/command_args.h"

namespace scrivlet::shell {
namespace {

std::string wrong_type(const Json& value, std::string_view expected) {
  return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

}  // namespace

// For "opener.open_path" and "path" the text starts "invalid args `path` for command
// `opener.open_path`: ".
Failure ServiceArgs::invalid(std::string_view name, const std::string& reason) const {
  return fail("invalid args `" + std::string(name) + "` for command `" + operation_ +
              "`: " + reason);
}

// The pointer leads into the caller's JSON, which must outlive its use. Arguments that are not an
// object have no members, so a required one is reported as missing.
const Json* ServiceArgs::member(std::string_view name) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(std::string(name));
  if (it == args_.end() || it->is_null()) return nullptr;
  return &*it;
}

Result<std::string> ServiceArgs::string(std::string_view name) const {
  const Json* v = member(name);
  if (v == nullptr) {
    return invalid(name, "command " + operation_ + " missing required key " + std::string(name));
  }
  if (!v->is_string()) return invalid(name, wrong_type(*v, "a string"));
  return v->get<std::string>();
}

Result<std::optional<std::string>> ServiceArgs::optional_string(std::string_view name) const {
  const Json* v = member(name);
  // Absence is a success holding an empty optional, so callers check the result first and the
  // optional second.
  if (v == nullptr) return std::optional<std::string>{};
  if (!v->is_string()) return invalid(name, wrong_type(*v, "a string"));
  return std::optional<std::string>{v->get<std::string>()};
}

Result<bool> ServiceArgs::boolean(std::string_view name) const {
  const Json* v = member(name);
  if (v == nullptr) {
    return invalid(name, "command " + operation_ + " missing required key " + std::string(name));
  }
  if (!v->is_boolean()) return invalid(name, wrong_type(*v, "a boolean"));
  return v->get<bool>();
}

Result<bool> ServiceArgs::optional_boolean(std::string_view name, bool fallback) const {
  const Json* v = member(name);
  // The fallback covers absence only; the string "true" is still a wrong type and fails.
  if (v == nullptr) return fallback;
  if (!v->is_boolean()) return invalid(name, wrong_type(*v, "a boolean"));
  return v->get<bool>();
}

Result<std::vector<FileFilter>> ServiceArgs::filters(std::string_view name) const {
  std::vector<FileFilter> out;
  const Json* v = member(name);
  // No filters given is a success with an empty list.
  if (v == nullptr) return out;
  if (!v->is_array()) return invalid(name, wrong_type(*v, "a sequence of filters"));
  // The first bad filter fails the whole list, and those already decoded are dropped. The failures
  // name the argument, not the member inside the filter.
  for (const Json& item : *v) {
    if (!item.is_object()) return invalid(name, wrong_type(item, "a filter {name, extensions}"));
    FileFilter filter;
    auto n = item.find("name");
    if (n == item.end() || !n->is_string()) return invalid(name, "a filter has no name");
    filter.name = n->get<std::string>();
    auto exts = item.find("extensions");
    // The array must be there but may be empty, which gives a filter without extensions.
    if (exts == item.end() || !exts->is_array()) {
      return invalid(name, "filter \"" + filter.name + "\" has no extensions");
    }
    for (const Json& e : *exts) {
      if (!e.is_string()) return invalid(name, wrong_type(e, "an extension string"));
      filter.extensions.push_back(e.get<std::string>());
    }
    out.push_back(std::move(filter));
  }
  return out;
}

}  // namespace scrivlet::shell
