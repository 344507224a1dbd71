// Test-only writers of Maximus area files: Area.Dat and FArea.Dat images
// built from tables of records, so that a test states the areas it means
// instead of carrying opaque bytes. Fields can be overridden to build damaged
// files.
#ifndef KORVANE_AREAFILE_AREA_FILE_WRITER_TEST_UTIL_H_
#define KORVANE_AREAFILE_AREA_FILE_WRITER_TEST_UTIL_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::test {

inline void PutU16(std::string& image, std::size_t at, std::uint32_t value) {
  image[at] = static_cast<char>(value & 0xFF);
  image[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

inline void PutU32(std::string& image, std::size_t at, std::uint32_t value) {
  PutU16(image, at, value & 0xFFFF);
  PutU16(image, at + 2, value >> 16);
}

// Copies s into image at `at`, with a terminator when it fits within
// `width` bytes; a longer s fills the field without one. Nothing is written
// beyond `limit`.
inline void PutField(std::string& image, std::size_t at, std::size_t width,
                     const std::string& s, std::size_t limit) {
  for (std::size_t i = 0; i < width && i <= s.size(); ++i) {
    if (at + i >= limit) {
      return;
    }
    image[at + i] = i < s.size() ? s[i] : '\0';
  }
}

// One Area.Dat record.
struct AreaDatRecord {
  AreaDatRecord(std::string name_in, std::string path_in,
                std::string file_list_in = {})
      : name(std::move(name_in)),
        path(std::move(path_in)),
        file_list(std::move(file_list_in)) {}

  std::string name;       // at 8, 40-byte field
  std::string path;       // download path at 398, 80-byte field
  std::string file_list;  // at 638, 80-byte field
  // The record's length field; by default the record size. Only the field
  // changes: the record still takes record_size bytes in the file.
  std::optional<std::uint16_t> length;
};

// An Area.Dat image: the records one after another, record_size bytes each,
// every one beginning with the signature "ADAT" and its length field.
inline std::string AreaDatFile(const std::vector<AreaDatRecord>& records,
                               std::uint16_t record_size = 1120) {
  std::string image;
  for (const AreaDatRecord& r : records) {
    std::string rec(record_size, '\0');
    const std::size_t n = rec.size();
    PutField(rec, 0, 4, "ADAT", n);
    if (n >= 6) {
      PutU16(rec, 4, r.length.value_or(record_size));
    }
    PutField(rec, 8, 40, r.name, n);
    PutField(rec, 398, 80, r.path, n);
    PutField(rec, 638, 80, r.file_list, n);
    image += rec;
  }
  return image;
}

inline constexpr std::uint32_t kFAreaSignature = 0x1A01953A;
inline constexpr std::uint32_t kMAreaSignature = 0x1A49023F;

// One FArea.Dat area. The heap holds an empty string at offset 0 (where
// empty fields point), then the name, the download path and the file list.
struct FAreaDatArea {
  // NOLINTNEXTLINE(google-explicit-constructor): built from {name, path}.
  FAreaDatArea(std::string name_in = {}, std::string path_in = {},
               std::string file_list_in = {})
      : name(std::move(name_in)),
        path(std::move(path_in)),
        file_list(std::move(file_list_in)) {}

  std::string name;
  std::string path;           // download path
  std::string file_list;      // empty: the default file list
  std::uint16_t entries = 0;  // override entries that follow the fixed record
  std::string heap_tail;      // extra bytes appended to the heap
  // Overrides of the fixed record's fields, for damaged files.
  std::optional<std::uint16_t> length;     // L, offset 0
  std::optional<std::uint16_t> heap_size;  // K, offset 4
  std::optional<std::uint16_t> name_offset;
  std::optional<std::uint16_t> path_offset;
  std::optional<std::uint16_t> list_offset;
};

struct FAreaDatLayout {
  std::uint16_t fixed_size = 64;  // L, the bytes each fixed record takes
  std::uint32_t entry_size = 8;   // 8 (DOS, OS/2) or 12 (Linux)
  std::uint32_t signature = kFAreaSignature;
};

// A FArea.Dat image: the signature, then each area's fixed record, entries
// and heap. Each fixed record records the full length of the area before it
// at offset 28 (0 for the first), as the area compiler does.
inline std::string FAreaDatFile(const std::vector<FAreaDatArea>& areas,
                                FAreaDatLayout layout = {}) {
  std::string image(4, '\0');
  PutU32(image, 0, layout.signature);
  std::uint32_t prior = 0;
  for (const FAreaDatArea& a : areas) {
    std::string heap(1, '\0');
    const auto add = [&heap](const std::string& s) -> std::uint16_t {
      if (s.empty()) {
        return 0;
      }
      const auto at = static_cast<std::uint16_t>(heap.size());
      heap += s;
      heap += '\0';
      return at;
    };
    const std::uint16_t name_at = add(a.name);
    const std::uint16_t path_at = add(a.path);
    const std::uint16_t list_at = add(a.file_list);
    heap += a.heap_tail;

    std::string fixed(layout.fixed_size, '\0');
    const std::size_t n = fixed.size();
    const auto put16 = [&](std::size_t at, std::uint32_t v) {
      if (at + 2 <= n) {
        PutU16(fixed, at, v);
      }
    };
    put16(0, a.length.value_or(layout.fixed_size));
    put16(2, a.entries);
    put16(4, a.heap_size.value_or(static_cast<std::uint16_t>(heap.size())));
    put16(10, a.name_offset.value_or(name_at));
    put16(12, a.path_offset.value_or(path_at));
    put16(16, a.list_offset.value_or(list_at));
    if (n >= 32) {
      PutU32(fixed, 28, prior);
    }

    std::string entries;
    for (std::uint32_t i = 0; i < a.entries; ++i) {
      std::string entry(layout.entry_size, '\0');
      PutU16(entry, 0, 505);  // an option number
      entry[2] = 'D';
      entries += entry;
    }
    image += fixed;
    image += entries;
    image += heap;
    prior =
        static_cast<std::uint32_t>(fixed.size() + entries.size() + heap.size());
  }
  return image;
}

}  // namespace korvane::test

#endif  // KORVANE_AREAFILE_AREA_FILE_WRITER_TEST_UTIL_H_
