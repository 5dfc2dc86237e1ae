// Owning handles for libcurl objects.
#pragma once

#include <curl/curl.h>

#include <memory>

namespace scrivlet {

struct CurlEasyCleanup {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct CurlUrlCleanup {
  void operator()(CURLU* h) const { curl_url_cleanup(h); }
};
// Frees every node from the given one on, so the handle must own the head of the list.
struct CurlSlistCleanup {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
// Strings that libcurl allocates, such as those from curl_url_get, must go back through curl_free,
// not delete.
struct CurlStringFree {
  void operator()(char* s) const { curl_free(s); }
};

using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;
using CurlUrl = std::unique_ptr<CURLU, CurlUrlCleanup>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistCleanup>;
using CurlString = std::unique_ptr<char, CurlStringFree>;

}  // namespace scrivlet
