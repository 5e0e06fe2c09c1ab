#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavio::testsupport {

// What a route answers. Either a whole body, or a body produced in chunks by `stream` (called
// until it returns false) for documents too large to hold.
struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::function<bool(std::string& chunk)> stream;
  bool sendContentLength = true;
  bool neverAnswer = false;  // accept and keep the connection silent until the server stops
};

struct HttpRequest {
  std::string method;
  std::string target;                          // path with query
  std::map<std::string, std::string> headers;  // names lower-cased
};

// A loopback-only HTTP/1.1 server for tests: one thread accepts, one thread per connection,
// every answer closes its connection. Stops and joins everything in its destructor.
class LocalHttpServer {
 public:
  using Route = std::function<HttpResponse(const HttpRequest&)>;

  LocalHttpServer();
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // Routes match the path without the query. Add routes before requests arrive.
  void route(const std::string& path, Route handler);
  std::string url(const std::string& path) const;
  int port() const { return port_; }
  std::vector<std::string> requestedTargets() const;
  // Connections accepted and not yet closed (a silent route's end when its client closes).
  int openConnections() const { return openConnections_; }

 private:
  void acceptLoop();
  void serve(int client);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> openConnections_{0};
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::vector<std::thread> connections_;
  std::vector<int> openClients_;
  std::vector<std::string> requested_;
};

}  // namespace tavio::testsupport
