#include "tosser/parallel_log_scan.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tosser/log_columns.h"

namespace korvane {

namespace {

constexpr char kCtrlZ = 26;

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
// read after it, as a file of its own.
class TailInput final : public InputFile {
 public:
  TailInput(InputFile& in, std::string_view map, std::size_t from)
      : in_(in), map_(map), from_(from) {}

  std::size_t Read(char* buf, std::size_t n) override {
    const std::size_t got = in_.Read(buf, n);
    read_text_ = read_text_ || HoldsText(std::string_view(buf, got));
    return got;
  }
  std::string_view Map() override { return map_.substr(from_); }
  bool PrepareMapped(std::size_t done, std::size_t end) override {
    return in_.PrepareMapped(from_ + done, from_ + end);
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

// A few threads that run the jobs of one batch at a time.
class ChunkPool {
 public:
  explicit ChunkPool(unsigned threads) {
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
      threads_.emplace_back([this] { Work(); });
    }
  }
  ~ChunkPool() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    start_.notify_all();
    for (std::thread& t : threads_) {
      t.join();
    }
  }
  ChunkPool(const ChunkPool&) = delete;
  ChunkPool& operator=(const ChunkPool&) = delete;

  // Starts job(i) for each i in [0, n). REQUIRES: the batch before finished.
  void Start(std::size_t n, std::function<void(std::size_t)> job) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      job_ = std::move(job);
      count_ = n;
      next_ = 0;
      pending_ = n;
      ++batch_;
    }
    start_.notify_all();
  }

  // Runs the batch's jobs no thread has taken yet, waits for the others and
  // rethrows what a job threw.
  void Finish() {
    RunJobs();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    if (error_) {
      std::rethrow_exception(std::exchange(error_, nullptr));
    }
  }

 private:
  void RunJobs() {
    for (;;) {
      std::size_t i = 0;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (next_ >= count_) {
          return;
        }
        i = next_++;
      }
      std::exception_ptr error;
      try {
        job_(i);
      } catch (...) {
        error = std::current_exception();
      }
      const std::lock_guard<std::mutex> lock(mutex_);
      if (error && !error_) {
        error_ = error;
      }
      if (--pending_ == 0) {
        done_.notify_all();
      }
    }
  }

  void Work() {
    std::uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        start_.wait(lock, [&] { return stop_ || batch_ != seen; });
        if (stop_) {
          return;
        }
        seen = batch_;
      }
      RunJobs();
    }
  }

  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  std::function<void(std::size_t)> job_;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  std::size_t pending_ = 0;
  std::uint64_t batch_ = 0;
  bool stop_ = false;
  std::exception_ptr error_;
  std::vector<std::thread> threads_;
};

unsigned ThreadsFor(const LogScanOptions& options) {
  if (options.threads != 0) {
    return options.threads;
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::min(cores, kMaxLogScanThreads) - 1;
}

// The windows of a mapped log, read by the threads a window at a time while
// the calling thread hands out the events of the window before.
class WindowScan {
 public:
  WindowScan(InputFile& log, std::string_view map, const LogRules& rules,
             const BytePairs& pairs,
             const std::function<void(const LogLineDecision&)>& take,
             const LogScanOptions& options, unsigned threads)
      : log_(log),
        map_(map),
        rules_(rules),
        pairs_(pairs),
        take_(take),
        window_(std::max<std::size_t>(options.window, 1)),
        chunk_(std::max<std::size_t>(options.chunk, 1)),
        pool_(threads) {}

  // Reads the windows; the tail (from TailStart()) is left to the caller.
  // False on a read error.
  bool Run() {
    Window window;
    if (!NextWindow(0, 0, &window)) {
      return false;
    }
    int slot = 0;
    bool have_before = false;
    for (;;) {
      Cut(window.begin, window.end, &slots_[slot]);
      std::vector<ChunkEvents>& chunks = slots_[slot];
      // The threads make the next window ready (job 0) and read the chunks
      // of this one, while this thread hands out the events of the window
      // before: handing out is the one part that cannot be shared.
      next_ready_ = true;
      pool_.Start(chunks.size() + 1, [this, &chunks, window](std::size_t i) {
        if (i == 0) {
          next_ready_ = window.last ||
                        NextWindow(window.begin, window.end, &next_window_);
        } else {
          ChunkEvents& chunk = chunks[i - 1];
          ScanChunk(map_.substr(chunk.begin, chunk.end - chunk.begin), rules_,
                    pairs_, &chunk);
        }
      });
      if (have_before) {
        HandOut(slots_[1 - slot]);
      }
      pool_.Finish();
      if (!next_ready_ || window.last) {
        HandOut(chunks);
        tail_ = window.end;
        return next_ready_;
      }
      have_before = true;
      slot = 1 - slot;
      window = next_window_;
    }
  }

  [[nodiscard]] std::size_t TailStart() const { return tail_; }
  [[nodiscard]] int TosserLines() const { return tosser_lines_; }
  [[nodiscard]] std::uint64_t ResumeOffset() const { return resume_; }

 private:
  struct Window {
    std::size_t begin = 0;
    std::size_t end = 0;  // a line start
    bool last = false;    // the mapping's last: its end is the tail's start
  };

  // Makes ready the window from begin on and finds where it ends. The
  // mapping before done is let go of. False on a read error.
  bool NextWindow(std::size_t done, std::size_t begin, Window* window) {
    window->begin = begin;
    const std::size_t size = map_.size();
    std::size_t from = begin + window_ - 1;
    while (from < size) {
      const std::size_t to = std::min(size, from + window_ / 8 + 256);
      if (!Prepare(done, to)) {
        return false;
      }
      const std::size_t cut = CutAfter(map_, from, to);
      if (cut != std::string_view::npos) {
        window->end = cut;
        window->last = false;
        return true;
      }
      from = to;
    }
    if (!Prepare(done, size)) {
      return false;
    }
    window->end = LastCut(map_, begin, size);
    window->last = true;
    return true;
  }

  bool Prepare(std::size_t done, std::size_t to) {
    if (to <= ready_) {
      return true;
    }
    if (!log_.PrepareMapped(done, to)) {
      return false;
    }
    ready_ = to;
    return true;
  }

  // Cuts [begin, end) (end a line start) into chunks at line starts.
  void Cut(std::size_t begin, std::size_t end,
           std::vector<ChunkEvents>* chunks) const {
    std::size_t n = 0;
    while (begin < end) {
      std::size_t cut = end;
      if (end - begin > chunk_) {
        cut = CutAfter(map_, begin + chunk_ - 1, end);
      }
      if (chunks->size() <= n) {
        chunks->emplace_back();
      }
      (*chunks)[n].begin = begin;
      (*chunks)[n].end = cut;
      ++n;
      begin = cut;
    }
    chunks->resize(n);
  }

  void HandOut(const std::vector<ChunkEvents>& chunks) {
    for (const ChunkEvents& chunk : chunks) {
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
  }

  InputFile& log_;
  std::string_view map_;
  const LogRules& rules_;
  const BytePairs& pairs_;
  const std::function<void(const LogLineDecision&)>& take_;
  std::size_t window_;
  std::size_t chunk_;
  std::size_t ready_ = 0;  // the mapping is ready up to here
  // Set by the job that makes the next window ready.
  Window next_window_;
  bool next_ready_ = true;
  std::size_t tail_ = 0;
  int tosser_lines_ = 0;
  std::uint64_t resume_ = 0;
  // The chunks of the window being read and of the one being handed out;
  // the threads go before them, so that they are gone first.
  std::array<std::vector<ChunkEvents>, 2> slots_;
  ChunkPool pool_;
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
  if (threads > 0 && !map.empty() &&
      map.size() >= std::max<std::size_t>(options.parallel_from, 1)) {
    WindowScan windows(log, map, rules, pairs, take, options, threads);
    const bool read = windows.Run();
    result.tosser_lines = windows.TosserLines();
    result.resume_offset = windows.ResumeOffset();
    if (!read) {
      result.failed = true;
      return result;
    }
    tail = windows.TailStart();
  }
  TailInput in(log, map, tail);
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
