// A private smbd for tests: on a free port of 127.0.0.1, with its own
// configuration, state directories and password database (the one Samba
// user is root, so nothing on the machine changes), sharing one directory
// as //127.0.0.1/share with Samba's default name mangling.  It needs Samba
// and root (smbd must become the user it serves): available() is false
// without them; why() says what is missing or what failed when it does not
// run.
#pragma once

#include <sys/types.h>

#include <string>

namespace kivo::test {

class SambaServer {
 public:
  // work: an empty directory for the server's own files; global: more
  // lines for the [global] section ("  name = value\n" each).
  SambaServer(const std::string& work, const std::string& share, const std::string& global = "");
  ~SambaServer();
  SambaServer(const SambaServer&) = delete;
  SambaServer& operator=(const SambaServer&) = delete;

  bool available() const { return available_; }
  bool running() const { return pid_ > 0 && why_.empty(); }
  const std::string& why() const { return why_; }
  // smbclient's output for commands on the share; status when asked.
  std::string client(const std::string& commands, int* status = nullptr) const;
  // The file's alternate name as the server gives it (allinfo), "" if none.
  std::string altname(const std::string& name) const;

 private:
  std::string smbclient_;
  std::string conf_;
  int port_ = -1;
  pid_t pid_ = -1;
  std::string why_;
  bool available_ = false;
};

// Output and status of a shell command line (its standard error too).
std::string run_shell(const std::string& command, int* status = nullptr);

}  // namespace kivo::test
