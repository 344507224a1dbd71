// The part of a /w file that every host writes the same way: what is
// written is gathered in memory and handed to the file in large pieces, and
// once a write has failed the file fails for good.
#ifndef KORVANE_OS_BUFFERED_OUTPUT_H_
#define KORVANE_OS_BUFFERED_OUTPUT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "os/host.h"

namespace korvane {

class BufferedOutputFile : public OutputFile {
 public:
  // Gathers bytes; hands them on once a full piece is gathered.
  bool Write(std::string_view bytes) final;
  // Hands on what is left, then Finish. Fails after an earlier failure, and
  // when called a second time.
  bool Commit() final;

  // How much is gathered before it is handed on.
  static constexpr std::size_t kPieceSize = std::size_t{64} * 1024;

 protected:
  // Adds bytes, as the file is to hold them, to the gathered piece. By
  // default they are added as they stand.
  virtual void Gather(std::string* piece, std::string_view bytes);
  // Writes all of bytes to the file. False on failure.
  virtual bool WriteOut(std::string_view bytes) = 0;
  // After the last bytes were written: makes the file durable and puts it
  // under its name. False on failure.
  virtual bool Finish() = 0;

 private:
  bool Flush();

  std::string piece_;
  bool failed_ = false;
  bool finished_ = false;  // Commit was called
};

}  // namespace korvane

#endif  // KORVANE_OS_BUFFERED_OUTPUT_H_
