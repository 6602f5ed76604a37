// Owns one open file descriptor: closed when the owner goes, or earlier by
// close(), which reports what the system said (a failing close can mean lost data).
#pragma once

#include <unistd.h>

namespace tickwell::storage {

struct Descriptor {
  int fd = -1;
  explicit Descriptor(int value) : fd(value) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int close() {
    const int result = ::close(fd);
    fd = -1;
    return result;
  }
};

}  // namespace tickwell::storage
