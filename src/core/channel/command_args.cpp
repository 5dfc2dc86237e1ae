/*
 * Looks up command arguments by name and converts them to C++ types, turning a mismatch into a
 * failure text that names both argument and command. The typed getters fetch the value through
 * member(), check its JSON type, and pass a reason to invalid(), with describe_json_value()
 * wording what was found. The optional getters treat null like an absent key.
 */
#include "core/channel/command_args.h"

namespace scrivlet {

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
      return "string " + value.dump();
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "unknown value";
  }
}

Failure CommandArgs::invalid(std::string_view name, const std::string& reason) const {
  return fail("invalid args `" + std::string(name) + "` for command `" + command_ + "`: " + reason);
}

// Arguments that are not an object count as having no keys. The returned pointer refers into
// args_, so it is usable only while the caller's JSON lives.
const Json* CommandArgs::member(std::string_view name) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(std::string(name));
  return it == args_.end() ? nullptr : &*it;
}

// An explicit null is present here, so it fails as "invalid type: null, expected a string", not as
// a missing key.
Result<std::string> CommandArgs::required_string(std::string_view name) const {
  const Json* v = member(name);
  if (v == nullptr) {
    return invalid(name, "command " + command_ + " missing required key " + std::string(name));
  }
  if (!v->is_string()) {
    return invalid(name, "invalid type: " + describe_json_value(*v) + ", expected a string");
  }
  return v->get<std::string>();
}

Result<std::optional<std::uint64_t>> CommandArgs::optional_count(std::string_view name) const {
  const Json* v = member(name);
  if (v == nullptr || v->is_null()) return std::optional<std::uint64_t>{};
  if (v->is_number_unsigned()) return std::optional<std::uint64_t>{v->get<std::uint64_t>()};
  // Non-negative integers can also be stored as signed, for example when the JSON was built from
  // an int. A stored -1 falls through to "invalid value", while 1.5 gets "invalid type".
  if (v->is_number_integer() && v->get<std::int64_t>() >= 0) {
    return std::optional<std::uint64_t>{static_cast<std::uint64_t>(v->get<std::int64_t>())};
  }
  if (v->is_number_integer()) {
    return invalid(name, "invalid value: " + describe_json_value(*v) + ", expected usize");
  }
  return invalid(name, "invalid type: " + describe_json_value(*v) + ", expected usize");
}

// Builds on optional_count, so null is reported as a missing key, unlike in required_string.
Result<std::uint64_t> CommandArgs::required_count(std::string_view name) const {
  auto count = optional_count(name);
  if (!count) return Failure{count.error()};
  if (!count->has_value()) {
    return invalid(name, "command " + command_ + " missing required key " + std::string(name));
  }
  return **count;
}

Result<std::string> CommandArgs::optional_string(std::string_view name) const {
  const Json* v = member(name);
  if (v == nullptr || v->is_null()) return std::string();
  if (!v->is_string()) {
    return invalid(name, "invalid type: " + describe_json_value(*v) + ", expected a string");
  }
  return v->get<std::string>();
}

}  // namespace scrivlet
