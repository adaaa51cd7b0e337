/*
 * Starts a throwaway smbd for a test and talks to it through smbclient command lines. The
 * constructor does all the setup in order: find the programs, pick a port, write the
 * configuration, add the password entry, fork, then poll until a listing succeeds. A step that
 * fails leaves its reason in why_ and returns early, so running() stays false. Later queries reuse
 * the configuration path and port stored by the constructor, and the destructor stops the child.
 */
#include "support/samba_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace kivo::test {
namespace {

constexpr const char* PASSWORD = "kivo-test-pw";

std::string find_program(const char* name) {
  for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/", "/usr/local/sbin/", "/usr/local/bin/"}) {
    std::string path = std::string(dir) + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// Binding to port 0 makes the kernel choose an unused port, which getsockname then reads back. The
// socket is closed again so that smbd can bind the same number; -1 means a call failed.
int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

}  // namespace

// The parentheses make the redirection cover the whole command line, a pipeline included. A
// command that did not exit normally, such as one killed by a signal, gives status -1.
std::string run_shell(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(("( " + command + " ) 2>&1").c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  int s = pclose(p);
  if (status != nullptr) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return out;
}

SambaServer::SambaServer(const std::string& work, const std::string& share, const std::string& global) {
  const std::string smbd = find_program("smbd");
  smbclient_ = find_program("smbclient");
  const std::string smbpasswd = find_program("smbpasswd");
  if (smbd.empty() || smbclient_.empty() || smbpasswd.empty()) {
    why_ = "Samba (smbd, smbclient) is not installed";
    return;
  }
  if (geteuid() != 0) {
    why_ = "smbd needs root to serve a user";
    return;
  }
  // Set once the programs and root are there, so a later failure leaves available() true and shows
  // up in running() and why() instead.
  available_ = true;
  port_ = free_port();
  if (port_ <= 0) {
    why_ = "no free port on 127.0.0.1";
    return;
  }
  for (const char* d : {"private", "lock", "state", "cache", "pid", "log"}) mkdir((work + "/" + d).c_str(), 0755);
  conf_ = work + "/smb.conf";
  std::ofstream(conf_) << "[global]\n  smb ports = " << port_
                       << "\n  interfaces = 127.0.0.1\n  bind interfaces only = yes\n"
                          "  server role = standalone server\n  disable netbios = yes\n"
                          "  load printers = no\n  printcap name = /dev/null\n  disable spoolss = yes\n"
                       << global << "  private dir = " << work << "/private\n  lock directory = " << work
                       << "/lock\n  state directory = " << work << "/state\n  cache directory = " << work
                       << "/cache\n  pid directory = " << work << "/pid\n  ncalrpc dir = " << work
                       << "/lock/ncalrpc\n  log file = " << work
                       << "/log/log.%m\n  passdb backend = tdbsam:" << work << "/private/passdb.tdb\n"
                       << "[share]\n  path = " << share << "\n  read only = no\n";
  int status = 0;
  // With -s smbpasswd reads the new password and its confirmation from standard input, hence the
  // two lines. The pipeline's status is that of smbpasswd, its last command.
  std::string out = run_shell("printf '%s\\n%s\\n' " + std::string(PASSWORD) + " " + PASSWORD + " | " + smbpasswd +
                                  " -c " + conf_ + " -s -a root",
                              &status);
  if (status != 0) {
    why_ = "smbpasswd failed: " + out;
    return;
  }
  pid_ = fork();
  if (pid_ < 0) {
    why_ = "fork failed";
    return;
  }
  if (pid_ == 0) {
    // A group of its own: smbd signals its whole group as it stops.
    setpgid(0, 0);
    int log = open((work + "/log/smbd.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    // -F keeps smbd in the foreground, so pid_ remains the process that the destructor signals and
    // waits for.
    execl(smbd.c_str(), smbd.c_str(), "-F", "--no-process-group", "-s", conf_.c_str(),
          static_cast<char*>(nullptr));
    // Reached when execl fails; _exit skips the exit handlers and buffered output copied from the
    // test process.
    _exit(127);
  }
  // Ready when a listing answers.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    client("ls", &status);
    if (status == 0) return;
    // Giving up keeps pid_, so the destructor still stops the child.
    if (std::chrono::steady_clock::now() > give_up) {
      why_ = "smbd never answered: " + client("ls");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

SambaServer::~SambaServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

// The commands stand inside single quotes for the shell, so they must not contain one themselves;
// double quotes, as altname() uses, pass through.
std::string SambaServer::client(const std::string& commands, int* status) const {
  return run_shell(smbclient_ + " -s " + conf_ + " -p " + std::to_string(port_) + " -U root%" + PASSWORD +
                       " //127.0.0.1/share -c '" + commands + "'",
                   status);
}

std::string SambaServer::altname(const std::string& name) const {
  std::string out = client("allinfo \"" + name + "\"");
  size_t at = out.find("altname: ");
  if (at == std::string::npos) return "";
  // Skips the 9 characters of "altname: ", so "altname: LONGNA~1.TXT" followed by a newline yields
  // "LONGNA~1.TXT".
  at += 9;
  return out.substr(at, out.find('\n', at) - at);
}

}  // namespace kivo::test
