#include "tosser/parallel_log_scan.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "tosser/log_chunk.h"
#include "tosser/log_columns.h"
#include "tosser/thread_area_lookup.h"

namespace korvane {

namespace {

using log_chunk::ChunkEvents;
using log_chunk::FindChunkEnd;
using log_chunk::LogEvent;
using log_chunk::LookupSource;
using log_chunk::ScanChunk;
using log_chunk::TailInput;

unsigned ThreadsFor(const LogScanOptions& options) {
  if (options.threads != 0) {
    return options.threads;
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::min(cores - 1, kMaxLogScanThreads);
}

// The chunks of a log, cut and read by the threads while the calling
// thread hands out their events in log order. A thread that finds no chunk
// cut yet cuts the next one (one thread at a time); each reads the chunk it
// took itself. At most `ahead` chunks are cut and not yet handed out, which
// bounds the memory held.
class ChunkScan {
 public:
  ChunkScan(InputFile& log, std::size_t size, const LogRules& rules,
            const BytePairs& pairs, const TakeLine& take,
            const LogScanOptions& options)
      : log_(log),
        size_(size),
        rules_(rules),
        pairs_(pairs),
        take_(take),
        lookup_for_threads_(options.lookup_for_threads),
        chunk_(std::max<std::size_t>(options.chunk, 1)),
        slots_(std::max<std::size_t>(options.ahead, 1)) {}
  ~ChunkScan() { Stop(); }
  ChunkScan(const ChunkScan&) = delete;
  ChunkScan& operator=(const ChunkScan&) = delete;

  // Starts up to `threads` threads, as many as the machine lets start
  // (a thread that cannot is a std::system_error). False when not one
  // could: the log is then read by one reader.
  bool Start(unsigned threads,
             const std::function<std::thread(std::function<void()>)>& start) {
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
      const auto work = [this, i] { Work(i); };
      try {
        if (start) {
          threads_.push_back(start(work));
        } else {
          threads_.emplace_back(work);
        }
      } catch (const std::system_error&) {
        break;
      }
    }
    return !threads_.empty();
  }

  // Hands out the events of every chunk; the tail (from TailStart()) is
  // left to the caller. How the chunks were read: on a read error (or a
  // log cut short) the pass ends before the chunk it hit.
  RangeRead Run() {
    for (std::size_t n = 0;; ++n) {
      Slot* slot = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
          scanned_.wait(lock, [&] {
            return error_ || index_ == IndexState::kWanted ||
                   (n < cut_count_ && SlotOf(n).scanned) ||
                   (n == cut_count_ && (cut_all_ || !Read()));
          });
          if (error_ || index_ != IndexState::kWanted) {
            break;
          }
          lock.unlock();
          MakeLookups();
          lock.lock();
        }
        if (error_) {
          std::rethrow_exception(error_);
        }
        if (n == cut_count_) {
          return status_;
        }
        slot = &SlotOf(n);
        if (slot->status != RangeRead::kRead) {
          // The chunk could not be read: the pass ends before it.
          status_ = slot->status;
          return status_;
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

  // Where the chunks end. REQUIRES: Run() returned kRead.
  // (On the calling thread.)
  [[nodiscard]] std::size_t TailStart() const { return cut_; }
  [[nodiscard]] int TosserLines() const { return tosser_lines_; }
  [[nodiscard]] std::uint64_t ResumeOffset() const { return resume_; }

 private:
  // A cache line or more each, as each is written by the thread reading
  // its chunk while the others write theirs.
  struct alignas(64) Slot {
    ChunkEvents events;
    bool scanned = false;                 // read, and not yet handed out
    RangeRead status = RangeRead::kRead;  // how its bytes were read
  };

  Slot& SlotOf(std::size_t n) { return slots_[n % slots_.size()]; }

  // Whether the threads have their lookups. The area file's index is
  // worked out (on the calling thread, which alone may touch the area
  // file) only when a thread meets the first accepted file: a log without
  // one costs no index.
  enum class IndexState { kNotAsked, kWanted, kMade };

  // Thread number n's lookup, for a chunk with an accepted file: waits
  // until the calling thread has made the lookups; nullptr when there are
  // none, or the pass is stopping.
  ThreadAreaLookup* LookupFor(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (index_ == IndexState::kNotAsked) {
      index_ = IndexState::kWanted;
      scanned_.notify_all();
    }
    made_.wait(lock, [&] { return stop_ || index_ == IndexState::kMade; });
    return !stop_ && !lookups_.empty() ? lookups_[n].get() : nullptr;
  }

  // On the calling thread, once a thread asked.
  void MakeLookups() {
    ThreadLookupStart start = lookup_for_threads_();
    if (start.index != nullptr) {
      answers_ = std::make_unique<SharedAreaAnswers>(
          *start.index, std::move(start.current_dir));
      lookups_.reserve(threads_.size());
      for (std::size_t i = 0; i < threads_.size(); ++i) {
        lookups_.push_back(std::make_unique<ThreadAreaLookup>(*answers_));
      }
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      index_ = IndexState::kMade;
    }
    made_.notify_all();
  }

  void Stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wanted_.notify_all();
    made_.notify_all();
    for (std::thread& t : threads_) {
      t.join();
    }
    threads_.clear();
  }

  // Thread number n: takes the next chunk, cutting it first where no
  // thread has, and reads it (looking up its accepted files, where the
  // calling thread made the lookups), until no chunk is left.
  void Work(std::size_t n) {
    const LookupSource lookup_source = [this, n] { return LookupFor(n); };
    const LookupSource* lookup = lookup_for_threads_ ? &lookup_source : nullptr;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      const auto done = [&] {
        return stop_ || (next_ == cut_count_ && (cut_all_ || !Read()));
      };
      wanted_.wait(lock, [&] {
        return done() || next_ < cut_count_ ||
               (!cutting_ && cut_count_ < handed_ + slots_.size());
      });
      if (done()) {
        // Nothing is left to read: the thread ends now, letting go of its
        // lookup's table itself, rather than at the end of the pass.
        if (index_ == IndexState::kMade && !lookups_.empty()) {
          lookups_[n].reset();
        }
        return;
      }
      if (next_ == cut_count_) {
        CutNext(lock);
        continue;
      }
      Slot& slot = SlotOf(next_++);
      lock.unlock();
      RangeRead status = RangeRead::kRead;
      try {
        status = ScanChunk(log_, slot.events.begin, slot.events.end, rules_,
                           pairs_, &slot.events, lookup);
      } catch (...) {
        lock.lock();
        error_ = std::current_exception();
        stop_ = true;
        scanned_.notify_all();
        wanted_.notify_all();
        return;
      }
      lock.lock();
      slot.status = status;
      slot.scanned = true;
      scanned_.notify_all();
    }
  }

  // Cuts the next chunk, from cut_ on (FindChunkEnd; the thread that reads
  // the chunk reads the rest of it). One thread at a time; lock is held on
  // entry and on return, not while the log is read.
  void CutNext(std::unique_lock<std::mutex>& lock) {
    cutting_ = true;
    const std::size_t from = cut_;
    lock.unlock();
    std::size_t end = 0;
    bool last = false;
    const RangeRead cut = FindChunkEnd(log_, size_, from, chunk_, &end, &last);
    lock.lock();
    cutting_ = false;
    if (cut != RangeRead::kRead) {
      status_ = cut;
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
  }

  // Whether every cut and every chunk so far was read. Under the lock.
  [[nodiscard]] bool Read() const { return status_ == RangeRead::kRead; }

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
      take_(d, ThreadAnswer{e.resolved});
    }
  }

  InputFile& log_;
  std::size_t size_;  // the log's RangeSize()
  const LogRules& rules_;
  const BytePairs& pairs_;
  const TakeLine& take_;
  const std::function<ThreadLookupStart()>& lookup_for_threads_;
  std::size_t chunk_;
  // Of the calling thread alone.
  int tosser_lines_ = 0;
  std::uint64_t resume_ = 0;

  std::mutex mutex_;
  std::condition_variable wanted_;   // a chunk may be taken or cut
  std::condition_variable scanned_;  // a chunk was read or cut, or all were,
                                     // or the lookups are wanted
  std::condition_variable made_;     // the lookups were made
  // Chunk n lives in slots_[n % slots_.size()] from its cut until it was
  // handed out.
  std::vector<Slot> slots_;
  std::size_t cut_ = 0;        // the chunks cut end here, a line start
  std::size_t cut_count_ = 0;  // chunks cut
  std::size_t next_ = 0;       // the next chunk to read
  std::size_t handed_ = 0;     // chunks handed out
  bool cutting_ = false;
  bool cut_all_ = false;                 // the last chunk is cut
  RangeRead status_ = RangeRead::kRead;  // not kRead: a cut or chunk failed
  bool stop_ = false;
  std::exception_ptr error_;
  // The answers, and a lookup for each thread, once index_ is kMade; they
  // stay until the pass ends, after every event was handed out.
  IndexState index_ = IndexState::kNotAsked;
  std::unique_ptr<SharedAreaAnswers> answers_;
  std::vector<std::unique_ptr<ThreadAreaLookup>> lookups_;
  std::vector<std::thread> threads_;
};

}  // namespace

LogScanEnd ScanLog(InputFile& log, const LogRules& rules, const TakeLine& take,
                   const LogScanOptions& options) {
  // With a tag that can never match, Korvane's own is searched for alone.
  const std::array<char, 2> own{kOwnTag[0], kOwnTag[1]};
  const BytePairs pairs{
      rules.name_can_match ? std::array{rules.tag[0], rules.tag[1]} : own, own};
  LogScanEnd result;
  const std::size_t size = log.RangeSize();
  const unsigned threads = ThreadsFor(options);
  std::size_t tail = 0;
  std::unique_ptr<ChunkScan> chunks;
  if (threads > 0 && size > 0 &&
      size >= std::max<std::size_t>(options.parallel_from, 1)) {
    chunks =
        std::make_unique<ChunkScan>(log, size, rules, pairs, take, options);
    if (!chunks->Start(threads, options.start_thread)) {
      chunks.reset();
    }
  }
  const bool parallel = chunks != nullptr;
  if (parallel) {
    const RangeRead read = chunks->Run();
    result.tosser_lines = chunks->TosserLines();
    result.resume_offset = chunks->ResumeOffset();
    if (read != RangeRead::kRead) {
      result.failed = true;
      result.cut_short = read == RangeRead::kCutShort;
      return result;
    }
    tail = chunks->TailStart();
    chunks.reset();
  }
  TailInput in(log, size, tail);
  // After the chunks, what is left is a line, and what was added since the
  // size was taken: a small buffer holds it (a large one would cost more
  // to set up than reading it does).
  const log_chunk::LogLinesEnd end = log_chunk::ReadLogLines(
      in, rules, pairs,
      parallel ? log_chunk::kCopyBlock : LineReader::kDefaultBlockSize,
      [&](const LogLineDecision& decision) { take(decision, {}); });
  result.tosser_lines += end.tosser_lines;
  result.failed = end.failed;
  result.cut_short = in.Status() == RangeRead::kCutShort;
  result.scanned_size = tail + end.size;
  if (!result.failed && in.HeldText()) {
    result.resume_offset = tail + end.resume;
  }
  return result;
}

}  // namespace korvane
