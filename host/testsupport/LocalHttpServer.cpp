/*
 * Serves HTTP/1.1 on a loopback port the system picks, for tests. One thread accepts connections
 * and starts a thread per client. That thread reads the request head, looks up a route by path
 * without the query, and writes the handler's response with Connection: close, streaming extra
 * pieces when the response has a stream. The shared mutex guards routes, requested targets and
 * client sockets, and stopping_ ends every loop before the destructor joins the threads.
 */
#include "testsupport/LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace tavio::testsupport {

namespace {

bool sendAll(int socket, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE, so a streaming
    // loop simply stops.
    const ssize_t written = ::send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (written <= 0) return false;
    sent += static_cast<std::size_t>(written);
  }
  return true;
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

}  // namespace

LocalHttpServer::LocalHttpServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int reuse = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname then reads back.
  address.sin_port = 0;
  ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener_, 64);
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() {
  // stopping_ is set first so the accept and serve loops exit at their next 100 ms poll. The
  // accept thread is joined before connections_ is walked, so no thread can be added after that
  // point.
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  ::close(listener_);
  acceptThread_.join();
  {
    std::lock_guard lock(mutex_);
    // Shutting client sockets down wakes serve threads blocked in recv or send so they can be
    // joined.
    for (int client : openClients_) ::shutdown(client, SHUT_RDWR);
  }
  for (auto& connection : connections_) connection.join();
}

void LocalHttpServer::route(const std::string& path, Route handler) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(handler);
}

std::string LocalHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LocalHttpServer::requestedTargets() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

void LocalHttpServer::acceptLoop() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    // Polling with a 100 ms limit lets the loop notice stopping_ instead of blocking in accept.
    if (::poll(&waiting, 1, 100) <= 0) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    ++openConnections_;
    std::lock_guard lock(mutex_);
    openClients_.push_back(client);
    connections_.emplace_back([this, client] { serve(client); });
  }
}

void LocalHttpServer::serve(int client) {
  std::string head;
  char buffer[4096];
  // Reads only the head, up to the blank line or 64 KiB; any request body is ignored.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    head.append(buffer, static_cast<std::size_t>(got));
  }
  HttpRequest request;
  std::istringstream lines(head);
  std::string line;
  if (std::getline(lines, line)) {
    std::istringstream first(line);
    first >> request.method >> request.target;
  }
  // getline splits on newline, so each header line keeps its trailing carriage return and the
  // blank line is a lone "\r". Names are lowercased so tests look headers up as "user-agent", and
  // a repeated header keeps its last value.
  while (std::getline(lines, line) && line != "\r") {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    if (!value.empty() && value.back() == '\r') value.pop_back();
    request.headers[name] = value;
  }
  Route handler;
  {
    std::lock_guard lock(mutex_);
    requested_.push_back(request.target);
    // The full target, query included, is recorded, while routing uses only the part before '?'.
    const std::string path = request.target.substr(0, request.target.find('?'));
    if (auto found = routes_.find(path); found != routes_.end()) handler = found->second;
  }
  HttpResponse response;
  if (handler) {
    response = handler(request);
  } else {
    response.status = 404;
    response.body = "not found";
  }
  if (response.neverAnswer) {
    while (!stopping_) {
      pollfd waiting{client, POLLIN, 0};
      // Held until the peer closes, which shows as readable with recv returning zero or an error,
      // or until the server stops.
      if (::poll(&waiting, 1, 100) > 0 && ::recv(client, buffer, sizeof buffer, 0) <= 0) break;
    }
    ::close(client);
    --openConnections_;
    return;
  }
  std::string reply = "HTTP/1.1 " + std::to_string(response.status) + " " +
                      reasonPhrase(response.status) + "\r\nConnection: close\r\n";
  for (const auto& [name, value] : response.headers) reply += name + ": " + value + "\r\n";
  // A streamed body's end is marked only by closing the connection, so it never gets a computed
  // Content-Length.
  if (!response.stream && response.sendContentLength) {
    reply += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  }
  reply += "\r\n";
  // A HEAD request gets the status line and headers only.
  const bool headOnly = request.method == "HEAD";
  if (!headOnly) reply += response.body;
  bool open = sendAll(client, reply);
  if (response.stream && !headOnly) {
    std::string chunk;
    while (open && !stopping_ && response.stream(chunk)) {
      open = sendAll(client, chunk);
      chunk.clear();
    }
  }
  ::shutdown(client, SHUT_WR);
  ::close(client);
  --openConnections_;
}

}  // namespace tavio::testsupport
