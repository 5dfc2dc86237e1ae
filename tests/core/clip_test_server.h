// A small HTTP/1.1 server on 127.0.0.1 for the fetcher tests. Every connection is served on its
// own thread by one handler that maps a request to a canned response; the response can hold back
// its head or part of its body for a while, to exercise time limits and overlapping requests.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace scrivlet::testing {

// What parse() takes from a request head. A request body is not kept.
struct ServerRequest {
  std::string method;
  std::string target;                          // origin form "/a?b", or absolute form via a proxy
  // A repeated header keeps its last value. Spaces before the value are removed, those after it
  // stay.
  std::map<std::string, std::string> headers;  // names lower-cased
};

// The defaults describe an empty 200 response; serve() adds the length and "Connection: close".
struct ServerResponse {
  int status = 200;
  std::string reason = "OK";
  // Sent in this order, repeats included. A "Content-Length" entry, spelled exactly so, replaces
  // the computed one, so a test can announce a length that differs from the body.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::milliseconds head_delay{0};  // wait before sending anything
  std::chrono::milliseconds body_stall{0};  // send half the body, then wait this long
  std::string interim;                      // raw 1xx heads sent before the response's own
};

// One thread accepts connections and each connection gets a worker. lock_ guards stopping_,
// workers_ and requests_. The handler runs without the lock, possibly on several workers at once,
// so state it shares needs its own protection.
class ClipTestServer {
 public:
  using Handler = std::function<ServerResponse(const ServerRequest&)>;

  explicit ClipTestServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below.
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 64);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, when listener_ and port_ have their final values, since the thread uses the
    // listener at once.
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ClipTestServer(const ClipTestServer&) = delete;
  ClipTestServer& operator=(const ClipTestServer&) = delete;
  // The order matters: the flag is set and sleeping workers are woken, then the acceptor is joined
  // so that no worker can be added, then the workers are joined, and the listener is closed when
  // nothing polls it any more.
  ~ClipTestServer() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      stopping_ = true;
    }
    wake_.notify_all();
    acceptor_.join();
    std::vector<std::thread> workers;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // The threads are moved out and joined without the lock, because a worker needs lock_ to
      // record its request or to leave pause(); joining while holding it could deadlock.
      workers.swap(workers_);
    }
    for (auto& w : workers) w.join();
    ::close(listener_);
  }

  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  std::vector<ServerRequest> requests() const {
    // Returns a copy, as workers may still be appending.
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
  }

 private:
  void accept_loop() {
    for (;;) {
      {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopping_) return;
      }
      pollfd waiting{listener_, POLLIN, 0};
      // The 50 ms limit brings the loop back to the stop check even when no client connects.
      if (::poll(&waiting, 1, 50) <= 0) continue;
      int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      std::lock_guard<std::mutex> guard(lock_);
      workers_.emplace_back([this, client] {
        serve(client);
        ::close(client);
      });
    }
  }

  // Waits up to `duration`, cut short when the server stops.
  void pause(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> guard(lock_);
    // The lock is released while waiting, so other workers go on. The predicate ignores spurious
    // wakeups and returns at once if the server is already stopping.
    wake_.wait_for(guard, duration, [this] { return stopping_; });
  }

  static void send_all(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      // One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
      // closed connection into an error, where SIGPIPE would end the test process.
      ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

  void serve(int fd) {
    std::string received;
    char buffer[4096];
    // Searches everything received so far, so a blank line split between two reads is still found.
    // The 5 second limit below applies to each wait, not to the whole head.
    while (received.find("\r\n\r\n") == std::string::npos) {
      pollfd waiting{fd, POLLIN, 0};
      if (::poll(&waiting, 1, 5000) <= 0) return;
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      received.append(buffer, static_cast<std::size_t>(n));
    }
    ServerRequest request = parse(received.substr(0, received.find("\r\n\r\n")));
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Recorded before the handler runs and before any delay, so a test can see a request whose
      // response is still held back.
      requests_.push_back(request);
    }
    ServerResponse response = handler_(request);
    if (response.head_delay.count() > 0) pause(response.head_delay);
    std::string head =
        "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
    bool has_length = false;
    for (const auto& [name, value] : response.headers) {
      head += name + ": " + value + "\r\n";
      if (name == "Content-Length") has_length = true;
    }
    if (!has_length) head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    // The interim text goes out unchanged after head_delay, so it must bring its own blank line.
    head = response.interim + head;
    if (response.body_stall.count() == 0) {
      send_all(fd, head + response.body);
      return;
    }
    // Rounds down: "abcde" is sent as "ab" with the head, then "cde" after the stall. A body of
    // one byte sends only the head first.
    std::size_t half = response.body.size() / 2;
    send_all(fd, head + response.body.substr(0, half));
    pause(response.body_stall);
    send_all(fd, response.body.substr(half));
  }

  static ServerRequest parse(const std::string& head) {
    ServerRequest request;
    std::size_t line_end = head.find("\r\n");
    std::string first = head.substr(0, line_end);
    std::size_t space = first.find(' ');
    request.method = first.substr(0, space);
    // The target lies between the first and last space. In "GET /a?b HTTP/1.1" these are at 3 and
    // 8, so 8 - 3 - 1 = 4 characters are taken from position 4, giving "/a?b".
    request.target = first.substr(space + 1, first.rfind(' ') - space - 1);
    std::size_t at = line_end == std::string::npos ? head.size() : line_end + 2;
    while (at < head.size()) {
      std::size_t end = head.find("\r\n", at);
      // The caller cuts the head before its blank line, so the last header has no line end of its
      // own.
      if (end == std::string::npos) end = head.size();
      std::string line = head.substr(at, end - at);
      std::size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::size_t value = line.find_first_not_of(' ', colon + 1);
        request.headers[name] = value == std::string::npos ? "" : line.substr(value);
      }
      at = end + 2;
    }
    return request;
  }

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::vector<ServerRequest> requests_;
};

}  // namespace scrivlet::testing
