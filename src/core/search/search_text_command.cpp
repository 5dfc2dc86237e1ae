/*
 * Checks a search request on the calling thread, then runs it on a thread of its own that sends
 * batches as events and finishes with one response. The counter latest_search ties the searches
 * together: each call raises it, and a running search compares its own number with it to learn
 * that it has been replaced.
 */
#include "core/search/search_text_command.h"

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

#include "core/channel/command_args.h"
#include "core/channel/command_guard.h"
#include "core/search/text_search.h"

namespace scrivlet {
namespace {

constexpr std::string_view kCommand = "search_text";

// Bumped by every search: a search whose number is no longer the latest stops.
std::atomic<std::uint64_t> latest_search{0};

// An option that is missing or null counts as false, as does one looked up in null `options`;
// another value that is not a boolean is an error.
Result<bool> option_flag(const Json& options, const char* name) {
  if (!options.is_object() || !options.contains(name) || options[name].is_null()) return false;
  if (!options[name].is_boolean()) {
    return fail(std::string("invalid args `options` for command `search_text`: `") + name +
                "` expected a boolean, found " + describe_json_value(options[name]));
  }
  return options[name].get<bool>();
}

Result<TextSearchOptions> decode_options(const Json& args) {
  const Json empty = Json::object();
  const Json& options = args.is_object() && args.contains("options") ? args["options"] : empty;
  if (!options.is_null() && !options.is_object()) {
    return fail("invalid args `options` for command `search_text`: expected an object, found " +
                describe_json_value(options));
  }
  TextSearchOptions decoded;
  auto case_sensitive = option_flag(options, "case_sensitive");
  if (!case_sensitive) return fail(case_sensitive.error());
  auto whole_word = option_flag(options, "whole_word");
  if (!whole_word) return fail(whole_word.error());
  auto regex = option_flag(options, "regex");
  if (!regex) return fail(regex.error());
  decoded.case_sensitive = *case_sensitive;
  decoded.whole_word = *whole_word;
  decoded.regex = *regex;
  return decoded;
}

Json answer(const Json& id, const TextSearchTotals& totals) {
  Json out = to_json(totals);
  out["id"] = id;
  return out;
}

}  // namespace

void start_search_text(const Json& args, const Responder& respond, const EventSink& events) {
  // The number is taken before the arguments are checked, so even a call that is then refused, or
  // has an empty query, stops the running search.
  const std::uint64_t generation = ++latest_search;
  const CommandArgs decode(kCommand, args);
  auto root = decode.required_string("root");
  if (!root) return respond({false, Json(root.error())});
  auto query = decode.required_string("query");
  if (!query) return respond({false, Json(query.error())});
  auto options = decode_options(args);
  if (!options) return respond({false, Json(options.error())});
  // The id may be any JSON value and is echoed unchanged in the events and the answer; it is null
  // when the caller gave none.
  const Json id = args.is_object() && args.contains("id") ? args["id"] : Json(nullptr);
  // An empty query only stops the search before it.
  if (query->empty()) return respond({true, answer(id, TextSearchTotals{})});
  auto matcher = TextMatcher::make(*query, *options);
  if (!matcher) return respond({false, Json(matcher.error())});

  auto shared_matcher = std::make_shared<TextMatcher>(std::move(matcher).value());
  // The thread can outlive this call and nothing joins it, so it captures copies and moved values
  // rather than references to the parameters.
  std::thread([generation, id, root = std::move(root).value(), shared_matcher, respond, events] {
    respond(answer_guarded([&]() -> Result<Json> {
      TextSearchHooks hooks;
      // With searches 7 and 8 started in turn, search 7 reads 8 here and stops.
      hooks.stop = [generation] { return latest_search.load() != generation; };
      hooks.batch = [&](Json notes) {
        // Without an event sink the matching notes are dropped and the caller gets only the
        // totals.
        if (!events) return;
        Json payload = Json::object();
        payload["id"] = id;
        payload["notes"] = std::move(notes);
        events(kTextSearchEvent, std::move(payload));
      };
      return answer(id, search_text(root, *shared_matcher, hooks));
    }));
  }).detach();
}

}  // namespace scrivlet
