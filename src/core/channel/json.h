// The JSON type of the command channel: members keep the order they were added in.
#pragma once

#include <nlohmann/json.hpp>

namespace scrivlet {
using Json = nlohmann::ordered_json;
}  // namespace scrivlet
