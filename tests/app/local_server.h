// A local HTTP server for the update-check tests: tests/tools/app_http_server.py
// run with Debian's Python, listening on 127.0.0.1 on a free port. It stops
// when this object dies (or by itself after its lifetime).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.h"

// The constructor turns an Answer into command-line options, spawns the server with its standard
// output on a pipe, and blocks until the server reports its port, so url() can be used as soon as
// the object exists. The destructor ends the child and collects it. closed_port_url covers the
// opposite case, an address that refuses connections, and needs no child. The variable declared
// here is the process environment, which the child inherits.
extern char** environ;

namespace rc::test {

class LocalServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    bool silent = false;  // accept, never answer
    std::size_t pad = 0;  // "v" bytes after the body
    std::string location;  // answer with a redirect there

    static Answer text(int status, std::string body) {
      Answer a;
      a.status = status;
      a.body = std::move(body);
      return a;
    }
    static Answer padded(std::size_t n) {
      Answer a;
      a.pad = n;
      return a;
    }
    static Answer never() {
      Answer a;
      a.silent = true;
      return a;
    }
    static Answer redirect(std::string to) {
      Answer a;
      a.location = std::move(to);
      return a;
    }
  };

  explicit LocalServer(const Answer& answer) {
    std::string hex;
    static const char* digits = "0123456789abcdef";
    // Hex lets any body pass as one argument, line breaks and zero bytes included: "1.2\n" becomes
    // "312e320a". The unsigned type keeps c >> 4 within 0 to 15 for bytes above 0x7f.
    for (unsigned char c : answer.body) {
      hex += digits[c >> 4];
      hex += digits[c & 15];
    }
    std::vector<std::string> argv = {RC_SYSTEM_PYTHON, tool_path("app_http_server.py").string(), "--status",
                                     std::to_string(answer.status), "--body-hex", hex, "--lifetime", "60"};
    if (answer.silent) argv.push_back("--silent");
    if (answer.pad) argv.insert(argv.end(), {"--pad", std::to_string(answer.pad)});
    if (!answer.location.empty()) argv.insert(argv.end(), {"--location", answer.location});
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    // These pointers lead into argv's strings, so argv must not change from here until the spawn;
    // the list has to end with a null pointer.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    // posix_spawn does not search PATH, so the first argument must be a path to the interpreter.
    // It returns its error number instead of setting errno.
    const int rc = posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent's write end must be closed before reading: otherwise a child that dies early
    // would never produce end of file and the read loop would hang.
    close(out[1]);
    if (rc != 0) {
      close(out[0]);
      throw std::runtime_error("cannot start the test HTTP server");
    }
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    // A line "PORT 40123" gives 40123. A child that exits without a word leaves the line empty and
    // ends up here.
    if (line.rfind("PORT ", 0) != 0) throw std::runtime_error("test HTTP server did not start: " + line);
    port_ = std::stoi(line.substr(5));
  }

  ~LocalServer() {
    kill(pid_, SIGTERM);
    int status = 0;
    // Waiting collects the exit status, so no zombie process remains.
    waitpid(pid_, &status, 0);
  }

  // A copy would signal and wait for the same process a second time.
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  std::string url(const std::string& path = "/ZELKFIELDWORK/version.txt") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
};

// An address on 127.0.0.1 where nothing listens (connections are refused).
inline std::string closed_port_url() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname then reads back. The socket is
  // never put into listening state and is closed before the address is returned.
  addr.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/ZELKFIELDWORK/version.txt";
}

}  // namespace rc::test
