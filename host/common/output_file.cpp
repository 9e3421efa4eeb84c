#include "host/common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/common/posix_call.h"

namespace host {

OutputFile::~OutputFile() { Close(); }

void OutputFile::Close() {
  if (fd_ < 0) return;
  int fd = fd_;  // a plain variable: the POSIX-call lambda captures it
  QBX_POSIX_TRY(close(fd));
  fd_ = -1;
}

// What stands at the path before it is opened: a link, or anything but a regular file, is
// refused without being opened, so that opening a device or a FIFO does nothing at all.
std::string OutputFile::Refusal(const std::string& path) {
  struct stat info {};
  if (QBX_POSIX_TRY(lstat(path.c_str(), &info)) != 0)
    return "";  // made by the open, or its error tells
  if (S_ISLNK(info.st_mode)) return "it is a symbolic link";
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(info.st_mode)) return kNotRegular;
  return "";
}

bool OutputFile::Open(const std::string& path, std::string* error) {
  Close();
  size_ = 0;
  error_ = 0;
  if (std::string why = Refusal(path); !why.empty()) {
    *error = why;
    return false;
  }
  // Not O_TRUNC: a hard link must be seen before anything of its file is lost. O_NONBLOCK: what
  // was put at the path since the look above opens without waiting for a peer (ENXIO: a FIFO
  // without a reader, a socket).
  int fd = QBX_POSIX_TRY(open(
      path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (fd < 0) {
    *error = errno == ELOOP   ? "it is a symbolic link"
             : errno == ENXIO ? kNotRegular
                              : std::strerror(errno);
    return false;
  }
  struct stat info {};
  std::string why;
  // NOLINTNEXTLINE(bugprone-branch-clone): each failed call is told by the errno it left.
  if (QBX_POSIX_TRY(fstat(fd, &info)) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    why = kNotRegular;
  } else if (info.st_nlink > 1) {
    why = "it is a hard link to another file";
  } else if (QBX_POSIX_TRY(ftruncate(fd, 0)) != 0) {
    why = std::strerror(errno);
  }
  if (!why.empty()) {
    QBX_POSIX_TRY(close(fd));
    *error = why;
    return false;
  }
  fd_ = fd;
  return true;
}

bool OutputFile::Append(const void* bytes, size_t count) {
  if (fd_ < 0) return false;
  const char* text = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = QBX_POSIX_TRY(write(fd_, text + done, count - done));
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (done == count) {
    size_ += count;
    return true;
  }
  // Keep the lines this write finished; cut the one it left unfinished.
  size_t whole = done;
  while (whole > 0 && text[whole - 1] != '\n') --whole;
  const off_t keep = static_cast<off_t>(size_ + whole);
  if (whole < done) QBX_POSIX_TRY(ftruncate(fd_, keep));
  Close();
  return false;
}

}  // namespace host
