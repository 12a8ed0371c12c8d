#include "columnar/support/loopback_server.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

namespace columnar::testing {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

std::string reason_for(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 404: return "Not Found";
    // Other codes, such as 400 and 500, get a filler phrase, since clients go by the number.
    default: return "Status";
  }
}

}  // namespace

void Reply::send(int status, const std::string& body, const std::vector<std::string>& headers) {
  std::ostringstream out;
  out << "HTTP/1.1 " << status << " " << reason_for(status) << "\r\n";
  for (const auto& h : headers) out << h << "\r\n";
  // HTTP allows no body after 204 or 304. On a connection kept open, the client would take such
  // bytes for the start of the next answer.
  if (status != 204 && status != 304) out << "Content-Length: " << body.size() << "\r\n";
  out << "\r\n";
  if (status != 204 && status != 304) out << body;
  write(out.str());
}

bool Reply::write(const std::string& bytes) {
  boost::system::error_code ec;
  // The error code form keeps a client that hangs up midway from throwing on this thread, where an
  // uncaught exception would end the process.
  asio::write(socket_, asio::buffer(bytes), ec);
  return !ec;
}

void Reply::close() {
  boost::system::error_code ec;
  // Shutting down ends the traffic but leaves the socket object usable, so the next read in serve
  // fails and its loop returns.
  socket_.shutdown(tcp::socket::shutdown_both, ec);
}

void Reply::pause(std::chrono::milliseconds duration) {
  const auto until = std::chrono::steady_clock::now() + duration;
  // Sleeping in 10 ms steps lets a stop end a long pause almost at once.
  while (!stopping_ && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Port 0 lets the system choose a free port. The acceptor already listens when the constructor
// returns, so a URL can be used straight away.
LoopbackServer::LoopbackServer() : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
  port_ = acceptor_.local_endpoint().port();
  acceptor_thread_ = std::thread([this] { accept_loop(); });
}

LoopbackServer::~LoopbackServer() { stop(); }

void LoopbackServer::stop() {
  // The exchange lets one call do the work, so the destructor does nothing after an explicit stop.
  if (stopping_.exchange(true)) return;
  boost::system::error_code ec;
  // Wakes the blocking accept with a connection of our own.
  tcp::socket poke(io_);
  poke.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ec);
  // Joined before the list is taken below, so that no connection can be added afterwards.
  if (acceptor_thread_.joinable()) acceptor_thread_.join();
  acceptor_.close(ec);
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    // The threads are taken out under the lock but joined after it is released. A connection
    // thread may be waiting for this mutex to log its request, and joining it with the lock held
    // would deadlock.
    threads.swap(connections_);
    // Kept-alive connections wait in a read: end them.
    for (auto& socket : sockets_) socket->shutdown(tcp::socket::shutdown_both, ec);
  }
  for (auto& t : threads) t.join();
}

void LoopbackServer::on(const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  // A later handler for the same path replaces the earlier one. A call already running goes on
  // with its own copy.
  handlers_[path] = std::move(handler);
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<Request> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::size_t LoopbackServer::count(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(log_.begin(), log_.end(), [&](const Request& r) { return r.path == path; }));
}

void LoopbackServer::accept_loop() {
  while (!stopping_) {
    tcp::socket socket(io_);
    boost::system::error_code ec;
    acceptor_.accept(socket, ec);
    // The connection made by stop ends up here and is dropped, as the flag was set before it was
    // opened.
    if (ec || stopping_) return;
    // Ownership is shared: the serving thread uses the socket, and the server's list keeps it
    // alive so that stop can shut it down.
    auto shared = std::make_shared<tcp::socket>(std::move(socket));
    std::lock_guard lock(mutex_);
    sockets_.push_back(shared);
    connections_.emplace_back([this, shared] { serve(shared); });
  }
}

void LoopbackServer::serve(std::shared_ptr<tcp::socket> connection) {
  tcp::socket& socket = *connection;
  // Lives across requests because read_until may take in more than the headers. The surplus is the
  // body or the start of the next request.
  asio::streambuf buffer;
  while (!stopping_) {
    boost::system::error_code ec;
    asio::read_until(socket, buffer, "\r\n\r\n", ec);
    if (ec) return;
    std::istream in(&buffer);
    std::string line;
    std::getline(in, line);
    Request request;
    std::istringstream first(line);
    first >> request.method >> request.path;
    // getline removes the line feed but not the carriage return, so the blank line that ends the
    // headers reads as "\r".
    while (std::getline(in, line) && line != "\r") {
      auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      // Header names ignore case in HTTP, so one form makes lookups simple. The unsigned parameter
      // matters because tolower is undefined for negative values.
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      std::string value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
      while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
      request.headers[name] = value;
    }
    if (auto length = request.headers.find("content-length"); length != request.headers.end()) {
      const std::size_t size = std::stoul(length->second);
      // Part of the body may have arrived with the headers: with a length of 10 and 4 bytes
      // buffered, 6 more are read.
      if (buffer.size() < size) asio::read(socket, buffer, asio::transfer_exactly(size - buffer.size()), ec);
      if (ec) return;
      request.body.resize(size);
      in.read(request.body.data(), static_cast<std::streamsize>(size));
    }
    Handler handler;
    {
      std::lock_guard lock(mutex_);
      // Logged before the handler runs, so a test that has its answer finds the request already
      // counted.
      log_.push_back(request);
      auto it = handlers_.find(request.path);
      // Copied so that it can run without the lock. A handler that pauses would otherwise block
      // the other connections, and one that calls count would deadlock.
      if (it != handlers_.end()) handler = it->second;
    }
    int now = ++in_flight_;
    int seen = max_in_flight_;
    // Raises the recorded peak without a lock. A failed exchange reloads seen: with now at 3 and
    // seen at 2 it tries again, and it stops once another thread has stored 3 or more.
    while (now > seen && !max_in_flight_.compare_exchange_weak(seen, now)) {
    }
    Reply reply(socket, stopping_);
    if (handler) {
      handler(request, reply);
    } else {
      reply.send(404, "");
    }
    --in_flight_;
  }
}

}  // namespace columnar::testing
