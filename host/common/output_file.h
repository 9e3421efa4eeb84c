// A file the host writes a run's output into (kernel.log, a console, the robot's trace).
//
// Opening never follows a symbolic link at the path and refuses a hard link to another file, so
// an object that planted a link in the output folder cannot make the host overwrite a file it
// did not mean to write; an existing regular file of its own is emptied and written anew. Only a
// regular file is written: a FIFO, a socket or a device at the path is refused, with or without a
// reader, as "it is not a regular file" (a folder: "Is a directory"), so that no write can wait on
// a reader or a device and hold the kernel (a full disk is a file system that fails the write, not
// a device).
//
// Every write is checked. The file always ends on a whole line: when a write fails part way (a
// full disk, a file-size limit), what it wrote of its last line is cut off again, and nothing
// more is written to the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  static constexpr const char* kNotRegular = "it is not a regular file";

  // Creates or empties the file. False, with the reason in `error`, when it cannot be written.
  bool Open(const std::string& path, std::string* error);
  bool IsOpen() const { return fd_ >= 0; }

  // Writes all the bytes. False when they could not all be written, and from then on: the file
  // keeps the whole lines written so far and is closed; `error()` tells why.
  bool Append(const void* bytes, size_t count);
  // The errno of the failed write; 0 while every write succeeded.
  int error() const { return error_; }

 private:
  void Close();
  // Why what stands at the path is not to be opened; empty when it may be.
  static std::string Refusal(const std::string& path);

  int fd_ = -1;
  uint64_t size_ = 0;  // bytes written, all of them whole lines unless the last append was not
  int error_ = 0;
};

}  // namespace host
