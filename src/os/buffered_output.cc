/*
 * Gathers written bytes in piece_ and hands them to the subclass in large pieces; failed_ and
 * finished_ close the file to later calls.
 */
#include "os/buffered_output.h"

namespace korvane {

bool BufferedOutputFile::Write(std::string_view bytes) {
  if (failed_ || finished_) {
    return false;
  }
  Gather(&piece_, bytes);
  if (piece_.size() >= kPieceSize) {
    return Flush();
  }
  return true;
}

bool BufferedOutputFile::Commit() {
  // Flush runs even when nothing is gathered, so WriteOut must accept an empty piece.
  if (failed_ || finished_ || !Flush()) {
    failed_ = true;
    return false;
  }
  finished_ = true;
  if (!Finish()) {
    failed_ = true;
    return false;
  }
  return true;
}

void BufferedOutputFile::Gather(std::string* piece, std::string_view bytes) {
  piece->append(bytes);
}

bool BufferedOutputFile::Flush() {
  if (!WriteOut(piece_)) {
    failed_ = true;
    return false;
  }
  piece_.clear();
  return true;
}

}  // namespace korvane
