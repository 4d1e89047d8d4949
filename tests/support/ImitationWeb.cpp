/*
 * Imitates web servers in-process for tests, with one plain and one TLS server, each listening on
 * a kernel-chosen loopback port. Each server accepts on a thread of its own and serves each
 * connection on a further thread, parsing HTTP/1.1 heads and bodies into Requests.
 * ImitationWeb::dispatch records every Request and hands it to the Site registered for its
 * lowercased host name. That Site returns the Answer of its most recently added matching route,
 * and the Answer's fields tell Server::send how to frame, slow, stall, repeat or drop the reply.
 * Construction points RL_CONNECT_TO at the two ports and RL_CA_FILE at the test CA; destruction
 * stops both servers before restoring the earlier values.
 */
#include "tests/support/ImitationWeb.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>
#include <thread>

#include "tests/support/TestCertificates.h"

namespace rltest {

namespace {

// Uses the monotonic clock, so pause deadlines and arrival stamps are unaffected by changes to the
// wall clock.
int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string lower(std::string text) {
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values;
    // callers rely on this for case-insensitive header names and host keys.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Strips spaces and tabs at both ends, and a carriage return only at the end: " a=b\r" gives
// "a=b".
std::string trim(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r')) --e;
    return text.substr(b, e - b);
}

// Splits "a=1&b&=c" into (a,"1"), (b,""), ("","c"). An item with no '=' has an empty value, and
// empty items are dropped. Only ';' lists (cookies) are trimmed, and decoding applies to names and
// values alike.
HeaderList splitPairs(const std::string& text, char separator, bool decode) {
    HeaderList out;
    size_t start = 0;
    // The <= lets the text after the last separator be seen; for empty text the single pass finds
    // an empty item and adds nothing.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        std::string item = separator == ';' ? trim(text.substr(start, end - start)) : text.substr(start, end - start);
        if (!item.empty()) {
            size_t eq = item.find('=');
            std::string name = eq == std::string::npos ? item : item.substr(0, eq);
            std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
            if (decode) {
                name = formDecode(name);
                value = formDecode(value);
            }
            out.emplace_back(name, value);
        }
        start = end + 1;
    }
    return out;
}

// Reason phrase for the status line when the Answer gives none; any code not listed gets "Status".
const char* reasonFor(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 307: return "Temporary Redirect";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

bool routeMatches(const std::string& pattern, const Request& request) {
    if (!pattern.empty() && pattern.back() == '*') {
        return request.target.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    }
    if (pattern.find('?') != std::string::npos) return pattern == request.target;
    return pattern == request.path;
}

}  // namespace

// ---------------------------------------------------------------- Request

std::optional<std::string> Request::header(const std::string& name) const {
    // Names compare without case, and the first field with the name wins; later duplicates are
    // never returned.
    std::string want = lower(name);
    for (const auto& [n, v] : headers) {
        if (lower(n) == want) return v;
    }
    return std::nullopt;
}

std::vector<std::string> Request::headerNames() const {
    std::vector<std::string> names;
    for (const auto& field : headers) names.push_back(field.first);
    return names;
}

HeaderList Request::cookies() const {
    // Reads only the first Cookie field, splits it on ';', and leaves the values undecoded.
    auto field = header("Cookie");
    return field ? splitPairs(*field, ';', false) : HeaderList{};
}

std::optional<std::string> Request::cookie(const std::string& name) const {
    for (const auto& [n, v] : cookies()) {
        if (n == name) return v;
    }
    return std::nullopt;
}

// A POST reads its body and ignores any query string; every other method reads the query. Both are
// form-decoded.
HeaderList Request::form() const { return splitPairs(method == "POST" ? body : query, '&', true); }

std::optional<std::string> Request::formValue(const std::string& name) const {
    for (const auto& [n, v] : form()) {
        if (n == name) return v;
    }
    return std::nullopt;
}

// Built from the Host field as sent, so a port the client named is kept, followed by the raw
// target.
std::string Request::url() const { return std::string(tls ? "https://" : "http://") + host + target; }

// Turns '+' into a space and a %XX pair of hex digits into one byte, so "a+b%2Fc" gives "a b/c". A
// '%' without two hex digits after it, as in "%zz", is copied unchanged.
std::string formDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// ---------------------------------------------------------------- Answer

Answer Answer::page(std::string body, int status) {
    Answer a;
    a.status = status;
    a.body = std::move(body);
    return a;
}

// Carries no body, so send adds "Content-Length: 0" unless the test sets a length field itself.
Answer Answer::redirect(std::string location, int status) {
    Answer a;
    a.status = status;
    a.headers.emplace_back("Location", std::move(location));
    return a;
}

// The request is read whole and recorded, then the server stays silent until the client sends,
// closes, or the server stops, and closes without a reply.
Answer Answer::neverAnswer() {
    Answer a;
    a.never = true;
    return a;
}

// Closes the connection after reading the request, with no byte of reply.
Answer Answer::dropConnection() {
    Answer a;
    a.drop = true;
    return a;
}

Answer& Answer::header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

Answer& Answer::delay(int ms) {
    delayMs = ms;
    return *this;
}

// Send writes the body in slices of bytesPerSlice, pausing before each one. Slicing is honoured
// only on the path for a body sent once.
Answer& Answer::slowly(size_t bytesPerSlice, int msBetween) {
    sliceBytes = bytesPerSlice;
    sliceDelayMs = msBetween;
    return *this;
}

// Cuts the body after this many bytes while Content-Length still gives the full size; a negative
// value means no cut.
Answer& Answer::stallAfterBytes(int64_t bytes) {
    stallAfter = bytes;
    return *this;
}

Answer& Answer::closeConnection() {
    close = true;
    return *this;
}

// This answer goes out normally, but the next request on the connection is read whole and then the
// connection closes without answering it.
Answer& Answer::closeWhenReused() {
    closeOnReuse = true;
    return *this;
}

// The body is sent this many times and Content-Length is its size times the count; a negative
// count sends it without end and closes the connection afterwards.
Answer& Answer::repeatBody(int64_t times) {
    repeats = times;
    return *this;
}

// ---------------------------------------------------------------- Site

Site& Site::on(const std::string& method, const std::string& path, Answer answer) {
    // The Answer is copied into the handler, so each request gets its own copy of it.
    return on(method, path, Handler([answer](const Request&) { return answer; }));
}

Site& Site::on(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Routes are only appended; answer searches from the back, so a later route for the same
    // method and path overrides an earlier one.
    m_routes.push_back(Route{method, path, std::move(handler)});
    return *this;
}

// Gives the answers in order and keeps giving the last one once they run out: with three answers,
// requests 1 to 3 get answers 0 to 2 and request 4 gets answer 2 again. An empty list gives 404.
// The state is shared through a shared_ptr and has its own mutex, because handlers run on
// connection threads.
Site& Site::onSequence(const std::string& method, const std::string& path, std::vector<Answer> answers) {
    struct State {
        std::mutex lock;
        std::vector<Answer> answers;
        size_t next = 0;
    };
    auto state = std::make_shared<State>();
    state->answers = std::move(answers);
    return on(method, path, Handler([state](const Request&) {
                  std::lock_guard<std::mutex> guard(state->lock);
                  if (state->answers.empty()) return Answer::page("No answers", 404);
                  size_t i = std::min(state->next, state->answers.size() - 1);
                  ++state->next;
                  return state->answers[i];
              }));
}

Site& Site::selfSignedCertificate(bool on) {
    // Atomic, because the TLS name callback reads it from a connection thread without taking
    // m_lock.
    m_selfSigned.store(on);
    return *this;
}

// Filters the web-wide log by hostName, which is lowercased and stripped of its port, keeping
// arrival order.
std::vector<Request> Site::requests() const {
    std::vector<Request> mine;
    for (auto& r : m_web.requests()) {
        if (r.hostName == m_host) mine.push_back(r);
    }
    return mine;
}

std::vector<Request> Site::requests(const std::string& method, const std::string& path) const {
    std::vector<Request> mine;
    for (auto& r : requests()) {
        if (r.method == method && r.path == path) mine.push_back(r);
    }
    return mine;
}

// The handler is copied under the lock and called after it is released, so a slow handler or one
// that adds routes doesn't block other connections. A method of "*" matches any method.
Answer Site::answer(const Request& request) const {
    Handler handler;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
            if ((it->method == "*" || it->method == request.method) && routeMatches(it->path, request)) {
                handler = it->handler;
                break;
            }
        }
    }
    if (!handler) return Answer::page("No route for " + request.method + " " + request.target, 404);
    return handler(request);
}

// ---------------------------------------------------------------- Server

class ImitationWeb::Server {
public:
    Server(ImitationWeb& web, bool tls) : m_web(web), m_tls(tls) {
        if (::pipe2(m_wake, O_CLOEXEC) != 0 || ::pipe2(m_reaped, O_CLOEXEC | O_NONBLOCK) != 0) {
            throw std::runtime_error("pipe failed");
        }
        if (tls) setUpTls();
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 128) != 0) {
            throw std::runtime_error("cannot listen on the loopback address");
        }
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    ~Server() { stop(); }

    int port() const { return m_port; }

    // The exchange makes stop idempotent. The wake byte is never read, so every later pause and
    // poll returns at once. The acceptor is joined first so no new thread can appear; open sockets
    // are then shut down so blocked reads return.
    void stop() {
        if (m_stopping.exchange(true)) return;
        char byte = 1;
        (void)!::write(m_wake[1], &byte, 1);
        ::shutdown(m_listen, SHUT_RDWR);
        if (m_acceptor.joinable()) m_acceptor.join();
        std::map<int, std::thread> threads;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (int fd : m_open) ::shutdown(fd, SHUT_RDWR);
            threads.swap(m_threads);
            m_finished.clear();
        }
        // Joined outside the lock, because each connection thread takes m_lock in finish and again
        // when it marks itself finished.
        for (auto& [serial, t] : threads) t.join();
        ::close(m_listen);
        for (int fd : {m_wake[0], m_wake[1], m_reaped[0], m_reaped[1]}) ::close(fd);
        if (m_ctx) SSL_CTX_free(m_ctx);
        m_ctx = nullptr;
    }

private:
    // Goes through SSL once a handshake has been made, otherwise through the raw socket.
    // MSG_NOSIGNAL, together with the SIGPIPE ignore in ImitationWeb's constructor, turns writes
    // to a closed peer into errors rather than signals.
    struct Conn {
        int fd = -1;
        SSL* ssl = nullptr;
        long read(char* buffer, size_t size) {
            if (ssl) return SSL_read(ssl, buffer, static_cast<int>(size));
            return ::recv(fd, buffer, size, 0);
        }
        // Loops over partial writes and gives up at the first write that returns zero or less.
        bool writeAll(const char* data, size_t size) {
            while (size > 0) {
                long n = ssl ? SSL_write(ssl, data, static_cast<int>(size)) : ::send(fd, data, size, MSG_NOSIGNAL);
                if (n <= 0) return false;
                data += n;
                size -= static_cast<size_t>(n);
            }
            return true;
        }
    };

    // The localhost leaf serves clients that send no server name; onServerName replaces it per
    // connection when a name is sent.
    void setUpTls() {
        m_ctx = SSL_CTX_new(TLS_server_method());
        auto fallback = TestCertificates::shared().leafFor("localhost");
        SSL_CTX_use_certificate(m_ctx, fallback.cert);
        SSL_CTX_use_PrivateKey(m_ctx, fallback.key);
        SSL_CTX_set_tlsext_servername_callback(m_ctx, &Server::onServerName);
        SSL_CTX_set_tlsext_servername_arg(m_ctx, this);
    }

    // Picks a leaf for the lowercased SNI name, self-signed when that host's Site asks for one.
    // Without a name, the context's localhost leaf stays in use.
    static int onServerName(SSL* ssl, int*, void* arg) {
        auto* self = static_cast<Server*>(arg);
        const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
        if (!name) return SSL_TLSEXT_ERR_OK;
        std::string host = lower(name);
        auto leaf = TestCertificates::shared().leafFor(host, self->m_web.isSelfSigned(host));
        SSL_use_certificate(ssl, leaf.cert);
        SSL_use_PrivateKey(ssl, leaf.key);
        return SSL_TLSEXT_ERR_OK;
    }

    // Waits up to ms (forever when negative); false when the server stops or
    // the client did something (closed, sent more) while we held back.
    bool pause(int ms, int fd) {
        // Returns true only on timeout. Wake-pipe data, client data, a hangup or a poll error
        // other than EINTR returns false. With a negative ms poll never times out, so pause(-1)
        // returns only false. After EINTR the remaining time is recomputed: with ms 500, an
        // interruption at 200 waits 300 more.
        pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {fd, POLLIN, 0}};
        int64_t until = steadyMs() + ms;
        while (true) {
            int wait = ms < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, until - steadyMs()));
            int n = ::poll(fds, 2, wait);
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) return true;
            return false;
        }
    }

    // Joins the threads of the connections that ended. A server that is
    // never stopped (a fuzz target's) would otherwise keep every finished
    // thread's stack mapped until the process runs out of mappings.
    void reapFinished() {
        char drain[256];
        // Empties the non-blocking pipe, stopping at EAGAIN; one pass over m_finished covers any
        // number of bytes.
        while (::read(m_reaped[0], drain, sizeof drain) > 0) {
        }
        std::vector<std::thread> ended;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (int serial : m_finished) {
                auto it = m_threads.find(serial);
                // A serial may already be gone if stop has swapped the threads out.
                if (it == m_threads.end()) continue;
                ended.push_back(std::move(it->second));
                m_threads.erase(it);
            }
            m_finished.clear();
        }
        for (auto& t : ended) t.join();
    }

    // Finished threads are reaped before any new connection is accepted, on the same wake. A poll
    // error other than EINTR ends the loop.
    void acceptLoop() {
        while (!m_stopping) {
            pollfd fds[3] = {{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}, {m_reaped[0], POLLIN, 0}};
            if (::poll(fds, 3, -1) < 0 && errno != EINTR) return;
            if (m_stopping) return;
            if (fds[2].revents & POLLIN) reapFinished();
            if (!(fds[1].revents & POLLIN)) continue;
            int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::lock_guard<std::mutex> guard(m_lock);
            // Checked under the same lock stop takes to swap out m_threads, so no thread is added
            // once stopping has begun.
            if (m_stopping) {
                ::close(fd);
                return;
            }
            m_open.insert(fd);
            // Serials start at 1 per server and reach Request::connection, so tests can tell which
            // requests shared a connection.
            int serial = ++m_connections;
            m_threads.emplace(serial, std::thread([this, fd, serial] {
                serve(fd, serial);
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    m_finished.push_back(serial);
                }
                // A full pipe is readable already: a failed write loses nothing.
                char byte = 1;
                (void)!::write(m_reaped[1], &byte, 1);
            }));
        }
    }

    // Keeps the connection alive across requests, and any bytes after a request stay in pending
    // for the next one. A head still incomplete after pending passes 1 MiB ends the connection.
    void serve(int fd, int serial) {
        Conn conn;
        conn.fd = fd;
        if (m_tls) {
            conn.ssl = SSL_new(m_ctx);
            SSL_set_fd(conn.ssl, fd);
            if (SSL_accept(conn.ssl) != 1) {
                finish(conn);
                return;
            }
        }
        std::string pending;
        char buffer[16384];
        bool closeAtNext = false;
        while (!m_stopping) {
            size_t end;
            while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
                long n = conn.read(buffer, sizeof buffer);
                if (n <= 0 || pending.size() > (1u << 20)) {
                    finish(conn);
                    return;
                }
                pending.append(buffer, static_cast<size_t>(n));
            }
            Request request;
            request.tls = m_tls;
            request.connection = serial;
            request.rawHead = pending.substr(0, end + 4);
            pending.erase(0, end + 4);
            if (!parseHead(request)) {
                finish(conn);
                return;
            }
            size_t length = 0;
            // The body length comes from Content-Length alone: if the field is missing or
            // unparsable, the body is empty.
            if (auto cl = request.header("Content-Length")) length = std::strtoul(cl->c_str(), nullptr, 10);
            while (pending.size() < length) {
                long n = conn.read(buffer, sizeof buffer);
                if (n <= 0) {
                    finish(conn);
                    return;
                }
                pending.append(buffer, static_cast<size_t>(n));
            }
            request.body = pending.substr(0, length);
            pending.erase(0, length);
            // Read whole, so that the close is an orderly one.
            if (closeAtNext) break;
            request.receivedAtMs = steadyMs();

            // Checked in this order: drop, never, delay, then send. A delay cut short by the
            // client or by stop ends the connection without a reply, and a false from send closes
            // it.
            Answer answer = m_web.dispatch(request);
            if (answer.drop) break;
            if (answer.never) {
                pause(-1, fd);
                break;
            }
            if (answer.delayMs > 0 && !pause(answer.delayMs, fd)) break;
            if (!send(conn, answer)) break;
            closeAtNext = answer.closeOnReuse;
            auto connection = request.header("Connection");
            if (answer.close || (connection && lower(*connection) == "close")) break;
        }
        finish(conn);
    }

    // The request line is split at its first two spaces and the version is ignored: "GET /a?b=1
    // HTTP/1.1" gives path "/a" and query "b=1". Field lines without a colon are skipped, and
    // names are kept as sent.
    bool parseHead(Request& request) {
        const std::string& head = request.rawHead;
        size_t lineEnd = head.find("\r\n");
        std::string line = head.substr(0, lineEnd);
        size_t sp1 = line.find(' ');
        size_t sp2 = line.find(' ', sp1 + 1);
        if (sp1 == std::string::npos || sp2 == std::string::npos) return false;
        request.method = line.substr(0, sp1);
        request.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
        size_t q = request.target.find('?');
        request.path = request.target.substr(0, q);
        request.query = q == std::string::npos ? "" : request.target.substr(q + 1);
        size_t pos = lineEnd + 2;
        while (pos < head.size()) {
            size_t next = head.find("\r\n", pos);
            if (next == std::string::npos || next == pos) break;
            std::string field = head.substr(pos, next - pos);
            size_t colon = field.find(':');
            if (colon != std::string::npos) {
                request.headers.emplace_back(field.substr(0, colon), trim(field.substr(colon + 1)));
            }
            pos = next + 2;
        }
        request.host = request.header("Host").value_or("");
        // A Host of "[::1]:8080" gives "[::1]", and "Example.com:443" gives "example.com".
        std::string name = request.host;
        if (!name.empty() && name[0] == '[') {
            name = name.substr(0, name.find(']') + 1);
        } else {
            name = name.substr(0, name.find(':'));
        }
        request.hostName = lower(name);
        return true;
    }

    // Returns true only when the connection may carry another request. The test's headers are sent
    // verbatim. A Content-Length or Transfer-Encoding among them suppresses the added length and
    // closes the connection afterwards. Statuses 204, 304 and 1xx get no length. A body "ab"
    // repeated 3 times gets "Content-Length: 6".
    bool send(Conn& conn, const Answer& answer) {
        bool hasLength = false;
        std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " +
                           (answer.reason.empty() ? reasonFor(answer.status) : answer.reason) + "\r\n";
        for (const auto& [name, value] : answer.headers) {
            if (lower(name) == "content-length" || lower(name) == "transfer-encoding") hasLength = true;
            head += name + ": " + value + "\r\n";
        }
        bool noBody = answer.status == 204 || answer.status == 304 || (answer.status >= 100 && answer.status < 200);
        const bool endless = answer.repeats < 0;
        if (!hasLength && !noBody && !endless) {
            head += "Content-Length: " + std::to_string(answer.body.size() * static_cast<uint64_t>(answer.repeats)) +
                    "\r\n";
        }
        // A body framed by a field given by the test ends with the connection.
        bool closeAfter = answer.close || hasLength || endless;
        if (closeAfter) head += "Connection: close\r\n";
        head += "\r\n";
        // Head and body copies are written separately here, and m_stopping is checked between
        // copies so an endless body ends on stop. Slicing and stalling don't apply on this path.
        if (answer.repeats != 1 && !answer.body.empty()) {
            if (!conn.writeAll(head.data(), head.size())) return false;
            for (int64_t i = 0; (endless || i < answer.repeats) && !m_stopping; ++i) {
                if (!conn.writeAll(answer.body.data(), answer.body.size())) return false;
            }
            return !closeAfter;
        }

        std::string body = answer.body;
        // With a body of 1000 bytes and stallAfter 100, the head still says 1000 but only 100
        // bytes are written.
        bool stall = answer.stallAfter >= 0 && static_cast<size_t>(answer.stallAfter) < body.size();
        if (stall) body.resize(static_cast<size_t>(answer.stallAfter));
        if (answer.sliceBytes == 0) {
            std::string all = head + body;
            if (!conn.writeAll(all.data(), all.size())) return false;
        } else {
            if (!conn.writeAll(head.data(), head.size())) return false;
            // A body of 10 bytes in slices of 4 goes out as pause-4, pause-4, pause-2.
            for (size_t at = 0; at < body.size(); at += answer.sliceBytes) {
                if (answer.sliceDelayMs > 0 && !pause(answer.sliceDelayMs, conn.fd)) return false;
                size_t n = std::min(answer.sliceBytes, body.size() - at);
                if (!conn.writeAll(body.data() + at, n)) return false;
            }
        }
        if (stall) {
            // Cut short: silence, or a close when the answer asks for one.
            if (!answer.close) pause(-1, conn.fd);
            return false;
        }
        return !closeAfter;
    }

    // SSL_shutdown sends close_notify. ERR_clear_error empties this thread's OpenSSL error queue.
    // The fd leaves m_open and is closed under m_lock, the lock stop holds while shutting sockets
    // down, so stop never shuts down a number the process has given out again.
    void finish(Conn& conn) {
        if (conn.ssl) {
            SSL_shutdown(conn.ssl);
            SSL_free(conn.ssl);
            conn.ssl = nullptr;
        }
        ERR_clear_error();
        std::lock_guard<std::mutex> guard(m_lock);
        m_open.erase(conn.fd);
        ::close(conn.fd);
    }

    ImitationWeb& m_web;
    bool m_tls;
    SSL_CTX* m_ctx = nullptr;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::mutex m_lock;
    // Descriptors of live connections, which stop shuts down to unblock their reads.
    std::set<int> m_open;
    std::map<int, std::thread> m_threads;  // by connection serial
    std::vector<int> m_finished;           // serials whose thread ended
    int m_reaped[2] = {-1, -1};            // a byte for each ended one
    // Last serial handed out.
    int m_connections = 0;
};

// ---------------------------------------------------------------- ImitationWeb

namespace {

// Tells an unset variable from an empty one, so restoreEnv can unset what was unset before.
std::optional<std::string> envValue(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

void restoreEnv(const char* name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

}  // namespace

// SIGPIPE is ignored process-wide because SSL_write cannot pass MSG_NOSIGNAL. The old values are
// saved before applyEnvironment overwrites them, and the certificates exist before any server
// thread asks for a leaf.
ImitationWeb::ImitationWeb() {
    std::signal(SIGPIPE, SIG_IGN);
    m_oldConnectTo = envValue("RL_CONNECT_TO");
    m_oldCaFile = envValue("RL_CA_FILE");
    TestCertificates::shared();
    m_http = std::make_unique<Server>(*this, false);
    m_https = std::make_unique<Server>(*this, true);
    applyEnvironment();
}

// Both servers stop before the environment is restored, so no connection is being served once the
// old values are back.
ImitationWeb::~ImitationWeb() {
    m_http->stop();
    m_https->stop();
    restoreEnv("RL_CONNECT_TO", m_oldConnectTo);
    restoreEnv("RL_CA_FILE", m_oldCaFile);
}

void ImitationWeb::applyEnvironment() {
    std::string http = "127.0.0.1:" + std::to_string(m_http->port());
    std::string https = "127.0.0.1:" + std::to_string(m_https->port());
    std::string list = ":80:" + http + ",:8080:" + http + ",:443:" + https + ",:8443:" + https;
    for (const auto& [port, tls] : m_extraPorts) list += ",:" + std::to_string(port) + ":" + (tls ? https : http);
    ::setenv("RL_CONNECT_TO", list.c_str(), 1);
    ::setenv("RL_CA_FILE", caFile().c_str(), 1);
}

// Sites are made on first use and keyed by lowercased name, so "Example.com" and "example.com"
// give the same Site. The reference stays valid because each Site is held by pointer.
Site& ImitationWeb::site(const std::string& host) {
    std::lock_guard<std::mutex> guard(m_lock);
    std::string key = lower(host);
    auto& slot = m_sites[key];
    if (!slot) slot.reset(new Site(*this, key));
    return *slot;
}

int ImitationWeb::httpPort() const { return m_http->port(); }
int ImitationWeb::httpsPort() const { return m_https->port(); }
const std::string& ImitationWeb::caFile() const { return TestCertificates::shared().caFile(); }

void ImitationWeb::mapPort(int port, bool tls) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Every call appends, even for a port already mapped.
        m_extraPorts.emplace_back(port, tls);
    }
    applyEnvironment();
}

std::vector<Request> ImitationWeb::requests() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

void ImitationWeb::clearRequests() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_requests.clear();
}

// Counts every request since the last clearRequests, on both servers and for all hosts; returns
// false if the count isn't reached in time.
bool ImitationWeb::waitForRequests(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_arrived.wait_for(guard, std::chrono::milliseconds(scaled(timeoutMs)),
                              [&] { return m_requests.size() >= count; });
}

bool ImitationWeb::isSelfSigned(const std::string& hostName) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_sites.find(lower(hostName));
    return found != m_sites.end() && found->second->isSelfSigned();
}

// Every request is recorded before the host is looked up, unknown hosts included, and waiters are
// woken after the lock is released. Site::answer runs outside m_lock so handlers can call back
// into the web. A handler that throws becomes a 500 carrying its message.
Answer ImitationWeb::dispatch(Request& request) {
    Site* site = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_requests.push_back(request);
        auto found = m_sites.find(request.hostName);
        if (found != m_sites.end()) site = found->second.get();
    }
    m_arrived.notify_all();
    if (!site) return Answer::page("No imitation of " + request.hostName, 404);
    try {
        return site->answer(request);
    } catch (const std::exception& failure) {
        return Answer::page(std::string("Handler failed: ") + failure.what(), 500);
    }
}

}  // namespace rltest
