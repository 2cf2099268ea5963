// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/ConverterKeeper.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "protocol/RenderLimits.h"
#include "protocol/RenderProtocol.h"

namespace rastelle {

int ConnectToKeeper(const std::string& folder, bool wait) {
  // Through the folder's descriptor: a socket's path may be no longer than 107 bytes.
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", dir, kKeeperSocket);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (wait ? 0 : SOCK_NONBLOCK), 0);
  const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(dir);
  if (connected) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

bool StartKeeper(const std::string& keeper, const std::string& folder) {
  // The folder is taken here, before the keeper has loaded its libraries, and handed to it
  // taken: a gswin32c that comes in the meantime waits for it instead of starting another.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  if (::flock(dir, LOCK_EX | LOCK_NB) != 0) {  // a keeper holds it already
    ::close(dir);
    return false;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    if (::fork() == 0) {
      const int devNull = ::open("/dev/null", O_RDWR);
      for (int fd = 0; fd < 3; ++fd) ::dup2(devNull, fd);
      if (dir == kKeeperFolderFd) {
        ::fcntl(dir, F_SETFD, 0);
      } else {
        ::dup2(dir, kKeeperFolderFd);
      }
      ::close_range(kKeeperFolderFd + 1, ~0U, 0);
      if (::fchdir(kKeeperFolderFd) == 0)
        ::execl(keeper.c_str(), keeper.c_str(), kKeeperHoldingFolder, static_cast<char*>(nullptr));
    }
    ::_exit(0);
  }
  if (child > 0) ::waitpid(child, nullptr, 0);
  ::close(dir);  // the keeper's copy holds the lock on
  return child > 0;
}

void StartKeeperAhead(const std::string& folder) {
  // A keeper that serves the folder holds it: StartKeeper then starts none.
  const std::string keeper = folder + "/gskeeper";
  if (::access(keeper.c_str(), X_OK) == 0) StartKeeper(keeper, folder);
}

void TellNextDocument(const std::string& folder, const std::string& document) {
  // The window's thread tells it: a keeper that cannot take the hint at once goes without.
  const int fd = ConnectToKeeper(folder, false);
  if (fd < 0) return;
  render::WriteMessage(fd, {kKeeperAhead, std::to_string(RendererMemoryLimit()),
                            std::to_string(PageTimeLimit().count()), document});
  ::close(fd);
}

}  // namespace rastelle
