#include "tosser/parallel_log_scan.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tosser/log_columns.h"

namespace korvane {

namespace {

constexpr char kCtrlZ = 26;

// The mapping is let go of behind the pass in steps of this size.
constexpr std::size_t kReleaseStep = std::size_t{4} * 1024 * 1024;

bool IsEnd(char c) { return c == '\n' || c == '\r' || c == kCtrlZ; }

// Just after the first line end in bytes[from, limit), or npos when there is
// none: a line starts there.
std::size_t CutAfter(std::string_view bytes, std::size_t from,
                     std::size_t limit) {
  const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(from);
  const auto end = bytes.begin() + static_cast<std::ptrdiff_t>(limit);
  const auto found = std::find_if(begin, end, IsEnd);
  return found == end ? std::string_view::npos
                      : static_cast<std::size_t>(found - bytes.begin()) + 1;
}

// Just after the last line end in bytes[from, limit), or from when there is
// none.
std::size_t LastCut(std::string_view bytes, std::size_t from,
                    std::size_t limit) {
  while (limit > from && !IsEnd(bytes[limit - 1])) {
    --limit;
  }
  return limit;
}

// True when bytes hold a byte that is not a Ctrl-Z: a line ended by a CR or
// LF, or one that is not empty, and so a place to resume from.
bool HoldsText(std::string_view bytes) {
  return bytes.find_first_not_of(kCtrlZ) != std::string_view::npos;
}

// A chunk of the mapping, read as a mapped file of its own (it was made
// ready before it is handed to a reader).
class ChunkInput final : public InputFile {
 public:
  explicit ChunkInput(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(char* buf, std::size_t n) override {
    static_cast<void>(buf);
    static_cast<void>(n);
    return 0;
  }
  std::string_view Map() override { return bytes_; }

 private:
  std::string_view bytes_;
};

// What follows the chunks: the mapping from a line start on, and what is
// read after it, as a file of its own. After chunks (by_ranges), its
// mapping is made ready as theirs was.
class TailInput final : public InputFile {
 public:
  TailInput(InputFile& in, std::string_view map, std::size_t from,
            bool by_ranges)
      : in_(in), map_(map), from_(from), by_ranges_(by_ranges) {}

  std::size_t Read(char* buf, std::size_t n) override {
    const std::size_t got = in_.Read(buf, n);
    read_text_ = read_text_ || HoldsText(std::string_view(buf, got));
    return got;
  }
  std::string_view Map() override { return map_.substr(from_); }
  bool PrepareMapped(std::size_t done, std::size_t end) override {
    if (!by_ranges_) {
      return in_.PrepareMapped(from_ + done, from_ + end);
    }
    in_.ReleaseMapped(from_ + done);
    if (end > ready_ && !in_.PrepareMappedRange(from_ + ready_, from_ + end)) {
      return false;
    }
    ready_ = std::max(ready_, end);
    return true;
  }
  [[nodiscard]] bool Failed() const override { return in_.Failed(); }

  // Whether the bytes of the tail hold a place to resume from (see
  // HoldsText). REQUIRES: read through without a failure.
  [[nodiscard]] bool HeldText() const {
    return read_text_ || HoldsText(map_.substr(from_));
  }

 private:
  InputFile& in_;
  std::string_view map_;
  std::size_t from_;
  bool by_ranges_;
  std::size_t ready_ = 0;
  bool read_text_ = false;
};

// One event for the caller's take: a decision that is not kOther, its texts
// kept in the chunk's own buffer.
struct LogEvent {
  LogLineKind kind = LogLineKind::kOther;
  bool tosser_line = false;
  char separator = '\\';
  std::uint32_t at = 0;      // the texts' offset in ChunkEvents::text
  std::uint16_t first = 0;   // date, or directory: its length
  std::uint16_t second = 0;  // time, or file name: its length
};

struct ChunkEvents {
  std::size_t begin = 0;  // the chunk's bytes in the mapping
  std::size_t end = 0;
  std::vector<LogEvent> events;
  std::string text;
  int tosser_lines = 0;
  bool holds_text = false;
  std::uint64_t resume = 0;  // ResumeOffset() within the chunk
};

void ScanChunk(std::string_view bytes, const LogRules& rules,
               const BytePairs& pairs, ChunkEvents* out) {
  out->events.clear();
  out->text.clear();
  out->tosser_lines = 0;
  ChunkInput in(bytes);
  TaggedLineReader reader(in, rules.line_capacity, kTagColumn, pairs,
                          CtrlZ::kEndsLine, BestByteSearch(), 1);
  std::string_view line;
  while (reader.Next(&line)) {
    const LogLineDecision d = DecideLogLine(line, rules);
    if (d.tosser_line) {
      ++out->tosser_lines;
    }
    if (d.kind == LogLineKind::kOther) {
      continue;
    }
    const bool entry = d.kind == LogLineKind::kCompletionEntry;
    const std::string_view first = entry ? d.date : d.directory;
    const std::string_view second = entry ? d.time : d.file_name;
    LogEvent& e = out->events.emplace_back();
    e.kind = d.kind;
    e.tosser_line = d.tosser_line;
    e.separator = d.separator;
    e.at = static_cast<std::uint32_t>(out->text.size());
    e.first = static_cast<std::uint16_t>(first.size());
    e.second = static_cast<std::uint16_t>(second.size());
    out->text.append(first);
    out->text.append(second);
  }
  out->resume = reader.ResumeOffset();
  out->holds_text = HoldsText(bytes);
}

unsigned ThreadsFor(const LogScanOptions& options) {
  if (options.threads != 0) {
    return options.threads;
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::min(cores - 1, kMaxLogScanThreads);
}

// The chunks of a mapped log, cut and read by the threads while the
// calling thread hands out their events in log order. A thread that finds
// no chunk cut yet cuts the next one (one thread at a time); each makes the
// chunk it reads ready itself. At most `ahead` chunks are cut and not yet
// handed out, which bounds the memory held.
class ChunkScan {
 public:
  ChunkScan(InputFile& log, std::string_view map, const LogRules& rules,
            const BytePairs& pairs,
            const std::function<void(const LogLineDecision&)>& take,
            const LogScanOptions& options, unsigned threads)
      : log_(log),
        map_(map),
        rules_(rules),
        pairs_(pairs),
        take_(take),
        chunk_(std::max<std::size_t>(options.chunk, 1)),
        slots_(std::max<std::size_t>(options.ahead, 1)) {
    threads_.reserve(threads);
    try {
      for (unsigned i = 0; i < threads; ++i) {
        threads_.emplace_back([this] { Work(); });
      }
    } catch (...) {
      Stop();
      throw;
    }
  }
  ~ChunkScan() { Stop(); }
  ChunkScan(const ChunkScan&) = delete;
  ChunkScan& operator=(const ChunkScan&) = delete;

  // Hands out the events of every chunk; the tail (from TailStart()) is
  // left to the caller. False on a read error.
  bool Run() {
    for (std::size_t n = 0;; ++n) {
      Slot* slot = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        scanned_.wait(lock, [&] {
          return error_ || (n < cut_count_ && SlotOf(n).scanned) ||
                 (n == cut_count_ && (cut_all_ || failed_));
        });
        if (error_) {
          std::rethrow_exception(error_);
        }
        if (n == cut_count_) {
          return !failed_;
        }
        slot = &SlotOf(n);
        if (slot->failed) {
          // The chunk could not be made ready: the pass ends before it.
          failed_ = true;
          return false;
        }
      }
      // The threads leave a scanned slot alone until it was handed out.
      HandOut(slot->events);
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        slot->scanned = false;
        ++handed_;
      }
      wanted_.notify_all();
    }
  }

  // Where the chunks end. REQUIRES: Run() returned true.
  [[nodiscard]] std::size_t TailStart() const { return cut_; }
  [[nodiscard]] int TosserLines() const { return tosser_lines_; }
  [[nodiscard]] std::uint64_t ResumeOffset() const { return resume_; }

 private:
  struct Slot {
    ChunkEvents events;
    bool scanned = false;  // read, and not yet handed out
    bool failed = false;   // not read: its bytes could not be made ready
  };

  Slot& SlotOf(std::size_t n) { return slots_[n % slots_.size()]; }

  void Stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wanted_.notify_all();
    for (std::thread& t : threads_) {
      t.join();
    }
    threads_.clear();
  }

  // A thread: takes the next chunk, cutting it first where no thread has,
  // and reads it, until no chunk is left.
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wanted_.wait(lock, [&] {
        return stop_ || next_ < cut_count_ ||
               (!cut_all_ && !failed_ && !cutting_ &&
                cut_count_ < handed_ + slots_.size());
      });
      if (stop_) {
        return;
      }
      if (next_ == cut_count_) {
        // Lets go of the mapping before the first chunk still to be read.
        std::size_t done = cut_;
        for (std::size_t n = handed_; n < cut_count_; ++n) {
          if (!SlotOf(n).scanned) {
            done = SlotOf(n).events.begin;
            break;
          }
        }
        cutting_ = true;
        lock.unlock();
        std::size_t end = 0;
        bool last = false;
        const bool ready = CutNext(done, &end, &last);
        lock.lock();
        cutting_ = false;
        if (!ready) {
          failed_ = true;
        } else {
          if (end > cut_) {
            ChunkEvents& chunk = SlotOf(cut_count_).events;
            chunk.begin = cut_;
            chunk.end = end;
            ++cut_count_;
          }
          cut_ = end;
          cut_all_ = last;
        }
        scanned_.notify_all();
        wanted_.notify_all();
        continue;
      }
      Slot& slot = SlotOf(next_++);
      lock.unlock();
      bool failed = false;
      try {
        failed = !log_.PrepareMappedRange(slot.events.begin, slot.events.end);
        if (!failed) {
          ScanChunk(map_.substr(slot.events.begin,
                                slot.events.end - slot.events.begin),
                    rules_, pairs_, &slot.events);
        }
      } catch (...) {
        lock.lock();
        error_ = std::current_exception();
        stop_ = true;
        scanned_.notify_all();
        wanted_.notify_all();
        return;
      }
      lock.lock();
      slot.failed = failed;
      slot.scanned = true;
      scanned_.notify_all();
    }
  }

  // Finds where the chunk from cut_ on ends (*last: the mapping's last line
  // start, where the tail begins), making ready the bytes it looks at (the
  // thread that reads the chunk makes ready the rest). The mapping before
  // done is let go of. False on a read error. Only one thread at a time.
  bool CutNext(std::size_t done, std::size_t* end, bool* last) {
    // Letting go of memory interrupts every core that ran one of the
    // threads (to drop what it cached of the mapping): so only a few
    // megabytes at a time.
    if (done >= released_ + kReleaseStep) {
      log_.ReleaseMapped(done);
      released_ = done;
    }
    const std::size_t size = map_.size();
    const std::size_t target = cut_ + chunk_ - 1;
    std::size_t from = target;
    while (from < size) {
      const std::size_t to = std::min(size, from + chunk_ / 8 + 256);
      if (!log_.PrepareMappedRange(from, to)) {
        return false;
      }
      const std::size_t cut = CutAfter(map_, from, to);
      if (cut != std::string_view::npos) {
        *end = cut;
        *last = false;
        return true;
      }
      from = to;
    }
    // No line end from the target on: the last one lies before it.
    const std::size_t before = std::min(size, target);
    if (!log_.PrepareMappedRange(cut_, before)) {
      return false;
    }
    *end = LastCut(map_, cut_, before);
    *last = true;
    return true;
  }

  void HandOut(const ChunkEvents& chunk) {
    tosser_lines_ += chunk.tosser_lines;
    if (chunk.holds_text) {
      resume_ = chunk.begin + chunk.resume;
    }
    const std::string_view text = chunk.text;
    for (const LogEvent& e : chunk.events) {
      LogLineDecision d;
      d.kind = e.kind;
      d.tosser_line = e.tosser_line;
      d.separator = e.separator;
      const std::string_view first = text.substr(e.at, e.first);
      const std::string_view second = text.substr(e.at + e.first, e.second);
      if (e.kind == LogLineKind::kCompletionEntry) {
        d.date = first;
        d.time = second;
      } else {
        d.directory = first;
        d.file_name = second;
      }
      take_(d);
    }
  }

  InputFile& log_;
  std::string_view map_;
  const LogRules& rules_;
  const BytePairs& pairs_;
  const std::function<void(const LogLineDecision&)>& take_;
  std::size_t chunk_;
  // Of the calling thread alone.
  int tosser_lines_ = 0;
  std::uint64_t resume_ = 0;
  // Of the thread cutting (cutting_) alone: the mapping was let go of
  // before here.
  std::size_t released_ = 0;

  std::mutex mutex_;
  std::condition_variable wanted_;   // a chunk may be taken or cut
  std::condition_variable scanned_;  // a chunk was read or cut, or all were
  // Chunk n lives in slots_[n % slots_.size()] from its cut until it was
  // handed out.
  std::vector<Slot> slots_;
  std::size_t cut_ = 0;        // the chunks cut end here, a line start
  std::size_t cut_count_ = 0;  // chunks cut
  std::size_t next_ = 0;       // the next chunk to read
  std::size_t handed_ = 0;     // chunks handed out
  bool cutting_ = false;
  bool cut_all_ = false;  // the last chunk is cut
  bool failed_ = false;   // making the mapping ready failed
  bool stop_ = false;
  std::exception_ptr error_;
  std::vector<std::thread> threads_;
};

}  // namespace

LogScanEnd ScanTaggedLog(
    InputFile& log, const LogRules& rules, const BytePairs& pairs,
    const std::function<void(const LogLineDecision&)>& take,
    const LogScanOptions& options) {
  LogScanEnd result;
  const std::string_view map = log.Map();
  const unsigned threads = ThreadsFor(options);
  std::size_t tail = 0;
  const bool parallel =
      threads > 0 && !map.empty() && log.PreparesRanges() &&
      map.size() >= std::max<std::size_t>(options.parallel_from, 1);
  if (parallel) {
    ChunkScan chunks(log, map, rules, pairs, take, options, threads);
    const bool read = chunks.Run();
    result.tosser_lines = chunks.TosserLines();
    result.resume_offset = chunks.ResumeOffset();
    if (!read) {
      result.failed = true;
      return result;
    }
    tail = chunks.TailStart();
  }
  TailInput in(log, map, tail, parallel);
  TaggedLineReader reader(in, rules.line_capacity, kTagColumn, pairs,
                          CtrlZ::kEndsLine);
  std::string_view line;
  while (reader.Next(&line)) {
    const LogLineDecision decision = DecideLogLine(line, rules);
    if (decision.tosser_line) {
      ++result.tosser_lines;
    }
    if (decision.kind != LogLineKind::kOther) {
      take(decision);
    }
  }
  result.failed = reader.Failed();
  result.scanned_size = tail + reader.Size();
  if (!result.failed && in.HeldText()) {
    result.resume_offset = tail + reader.ResumeOffset();
  }
  return result;
}

}  // namespace korvane
