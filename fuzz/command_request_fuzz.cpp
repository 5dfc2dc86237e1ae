// Any text sent on the command channel is decoded into a request or refused as malformed, and
// argument decoding answers a value or a failure text, without a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/channel/command_args.h"
#include "core/channel/command_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto request =
      scrivlet::decode_command_request(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!request) return 0;
  scrivlet::CommandArgs args(request->name, request->args);
  (void)args.required_string("path");
  (void)args.optional_count("limit");
  (void)scrivlet::describe_json_value(request->args);
  (void)request->args.dump(-1, ' ', false, scrivlet::Json::error_handler_t::replace);
  return 0;
}
