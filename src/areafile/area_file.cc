/*
 * Reads the first six bytes of an area file as a signature and a record size, and uses them to
 * choose between the 2.x and 3.x record walks. AreaNames does this on a bare stream, while
 * AreaFile remembers the header and one index between searches. DetectVersion has to run before
 * Index, which passes the remembered record size on to the index it builds.
 */
#include "areafile/area_file.h"

#include "areafile/area_file_2x.h"
#include "areafile/area_file_3x.h"
#include "os/path.h"
#include "text/string_util.h"

namespace korvane {

std::uint32_t AreaFileSignature(const AreaFileStream& stream) {
  const std::string_view bytes = stream.Peek(0, 4);
  if (bytes.size() != 4) {
    return 0;
  }
  // Going through unsigned char keeps a byte such as 0x95 from being sign-extended over the bytes
  // above it.
  const auto byte = [&](int i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
  };
  return byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24);
}

std::uint16_t DetectAreaFileVersion(AreaFileStream& stream,
                                    MaximusVersion* version) {
  unsigned char signature[4];
  stream.Seek(0);
  stream.Read(signature, sizeof signature);
  const std::uint32_t value = signature[0] | (signature[1] << 8) |
                              (signature[2] << 16) |
                              (static_cast<std::uint32_t>(signature[3]) << 24);
  switch (value) {
    case 0x1A01953Au:  // FArea.Dat
    case 0x1A49023Fu:  // MArea.Dat
      *version = {3, 0};
      break;
    case 0x54414441u:  // "ADAT": Area.Dat
      *version = {2, 2};
      break;
    default:
      break;
  }
  unsigned char record_size[2];
  stream.Read(record_size, sizeof record_size);
  // Low byte first: 0x60 0x04 gives 0x0460, or 1120. In a 2.x file these two bytes are also the
  // length field of the first record.
  return static_cast<std::uint16_t>(record_size[0] | (record_size[1] << 8));
}

bool PathMatchesDir(std::string_view dir, std::string* stored_path) {
  while (true) {
    if (EqualsIgnoreCase(*stored_path, dir)) {
      return true;
    }
    if (stored_path->empty() || !IsPathSeparator(stored_path->back())) {
      return false;
    }
    stored_path->pop_back();
  }
}

std::vector<std::string_view> AreaNames(AreaFileStream& stream,
                                        MaximusVersion* version) {
  std::vector<std::string_view> names;
  const std::uint16_t record_size = DetectAreaFileVersion(stream, version);
  if (stream.ErrorState() != AreaFileStream::kGood) {
    return names;
  }
  const auto add = [&names](std::string_view name, std::string_view,
                            std::string_view) { names.push_back(name); };
  if (version->major >= 3) {
    // A division's attribute word (at offset 32) has bit 0x4000 or 0x8000.
    constexpr std::uint32_t kFixedAttributes = 32;
    using area_file_internal::HeapString;
    // The 3.x walk starts right after the signature; a 2.x file has no separate header, so its
    // walk starts at 0.
    stream.Seek(4);
    area_file_internal::WalkFAreaDat(
        stream,
        area_file_internal::RecordBytes(record_size,
                                        area_file_internal::kFixedCap),
        nullptr,
        [&names](const area_file_internal::RecordView& fixed, const char* heap,
                 std::uint32_t heap_size, std::string_view) {
          if ((fixed.U16(kFixedAttributes) & 0xC000U) == 0) {
            names.push_back(HeapString(
                heap, heap_size, fixed.U16(area_file_internal::kFixedName)));
          }
          return false;
        });
  } else {
    area_file_internal::WalkEveryAreaDatRecord(stream, record_size, add);
  }
  return names;
}

std::uint16_t AreaFile::DetectVersion(MaximusVersion* version) {
  if (!header_read_) {
    header_read_ = true;
    MaximusVersion read;
    read.major = 0xFF;  // no signature sets this
    record_size_ = DetectAreaFileVersion(stream_, &read);
    // A major still at 0xFF means an unknown signature, and every call then leaves its caller's
    // version alone.
    signature_known_ = read.major != 0xFF;
    signature_version_ = read;
  }
  if (signature_known_) {
    *version = signature_version_;
  }
  return record_size_;
}

const AreaFileIndex& AreaFile::Index(bool three_x) {
  if (index_ == nullptr || index_->ThreeX() != three_x) {
    // Frees the old index before the new one is built, so the two never coexist; references to the
    // old one end here.
    index_.reset();
    index_ = std::make_unique<AreaFileIndex>(stream_, three_x, record_size_);
  }
  return *index_;
}

const AreaFileIndex* AreaFile::IndexAnsweringAlike(MaximusVersion version) {
  if (stream_.ErrorState() != AreaFileStream::kGood) {
    return nullptr;
  }
  const AreaFileStream::State before = stream_.GetState();
  const bool header_was_read = header_read_;
  DetectVersion(&version);
  if (stream_.ErrorState() != AreaFileStream::kGood) {
    // Without this the next DetectVersion would return the size from the failed read instead of
    // reading the header again.
    header_read_ = header_was_read;
    stream_.SetState(before);
    return nullptr;
  }
  const AreaFileIndex& index = Index(version.major >= 3);
  // Building the index moves the stream to where its walk ended.
  stream_.SetState(before);
  return index.AnswersLeaveStreamGood() ? &index : nullptr;
}

}  // namespace korvane
