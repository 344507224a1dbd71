#include "driver/run.h"

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "areafile/area_file.h"
#include "areafile/area_lookup.h"
#include "arealist/area_list.h"
#include "arealist/area_list_file.h"
#include "arealist/rebuild_batcher.h"
#include "base/fatal_error.h"
#include "driver/exit_code.h"
#include "driver/switches.h"
#include "inifile/configuration.h"
#include "text/string_util.h"
#include "tosser/completion_entry.h"
#include "tosser/tosser_log.h"

namespace korvane {

namespace {

constexpr std::string_view kBanner = "Korvane V1.2\n";

constexpr std::string_view kUsage =
    "\n"
    "Usage : korvane <infile> [/w[<outfile>]] [/TN<name> /TL<LogFile> "
    "/A<area.dat>]\n"
    "\n"
    "Runs the filebase rebuild as few times as possible.\n"
    "  infile         is an ascii text file listing area names to build.\n"
    "  /w             writes commands to <outfile> instread of running them.\n"
    "                 if no outfile is given, the screen is used, so\n"
    "                 \"korvane RUNFB.DAT /w > file\" is valid.\n"
    "  /TN            Name placed in TICK style log by file tosser.\n"
    "  /TL            Name of TICK style log.\n"
    "  /A             Name of the Maximus Area.Dat or FArea.Dat\n"
    "                 Korvane will auto-detect the maximus version!\n"
    "Note : Without /TN /TL and /A, only the <infile> will be scanned.\n"
    "\n"
    "EG.  Korvane RUNFB.DAT /wDO_FB.BAT /TnSEAL /TlSeal.LOG /AArea.DAT\n";

// What --help adds after the usage text.
constexpr std::string_view kHelpAfterUsage =
    "  --dry-run      shows what a run would do: each accepted file's area\n"
    "                 and the commands. Nothing is run or written.\n";

int Code(ExitCode code) { return static_cast<int>(code); }

// Counts are reported as signed 16-bit numbers.
std::string Count16(int value) {
  return std::to_string(static_cast<std::int16_t>(value));
}

// Every report line of the run goes out through here.
void PrintLine(Host& host, std::string_view text) {
  host.Write(std::string(text) + "\n");
}

// True when the /w file is one of the files the run reads: writing it would
// destroy an input (the tosser log's whole history, say).
bool WritesOntoAnInput(Host& host, const RunSwitches& switches,
                       const std::string& config_file) {
  const std::optional<FileId> out = host.FileIdentity(switches.OutFile);
  if (!out) {
    return false;
  }
  std::vector<std::string> inputs = {switches.AreaListFile, config_file};
  if (switches.TosserLogInUse()) {
    inputs.push_back(switches.TosserLog);
    inputs.push_back(switches.AreaFile);
  }
  for (const std::string& input : inputs) {
    if (host.FileIdentity(input) == out) {
      return true;
    }
  }
  return false;
}

// Takes the tosser log's lock, waiting once for another run to finish.
// False, after the error line, when the other run keeps it.
bool LockTosserLog(Host& host, const std::string& log_name,
                   std::unique_ptr<FileLock>* lock) {
  LockResult result = host.LockFile(log_name, Host::LockMode::kTryOnce);
  if (result.state == LockState::kBusy) {
    PrintLine(host, "Waiting for another Korvane run on " + log_name);
    result = host.LockFile(log_name, Host::LockMode::kWait);
  }
  if (result.state == LockState::kBusy) {
    PrintLine(host, "Error: " + log_name + " is in use by another run");
    return false;
  }
  // A log that cannot be opened is reported by the scan; a file system
  // without locks lets the run go ahead unlocked.
  *lock = std::move(result.lock);
  return true;
}

std::string UnableToRead(const std::string& name) {
  return "Error: unable to read " + name;
}

std::string UnableToWrite(const std::string& name) {
  return "Error: unable to write " + name;
}

// How the completion entry step of a run ended; its lines are printed.
enum class EntryStep { kWritten, kWithheld, kWriteFailed, kReadFailed };

// Appends the completion entry for a run that rebuilt or wrote out every
// area it found, unless the tosser accepted files while the run went on.
EntryStep AppendCompletionEntry(Host& host, const RunSwitches& switches,
                                const TosserScanResult& scan,
                                std::int16_t rebuilt) {
  const std::string& log_name = switches.TosserLog;
  const std::unique_ptr<AppendFile> log = host.OpenAppend(log_name);
  if (log == nullptr) {
    PrintLine(host, UnableToWrite(log_name));
    return EntryStep::kWriteFailed;
  }
  // Files the tosser accepted while the rebuilds ran were seen by none of
  // them; an entry after them would hide them for good. The entry goes in
  // only while the log still has the size the check read up to; a log that
  // grows meanwhile is looked at again, a few times at most.
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    const LogGrowth growth = CheckLogGrowth(*log, scan, switches.TosserName);
    if (growth.read_failed) {
      PrintLine(host, UnableToRead(log_name));
      return EntryStep::kReadFailed;
    }
    if (growth.accepted_files > 0 || attempt > kAttempts) {
      PrintLine(host, "Warning: " + log_name +
                          " grew during the run; no completion entry written");
      return EntryStep::kWithheld;
    }
    switch (AppendEntryTo(host, *log, ':', "KVR",
                          "Korvane : " + Count16(rebuilt) + " areas processed",
                          false, growth.size)) {
      case EntryOutcome::kWritten:
        return EntryStep::kWritten;
      case EntryOutcome::kReadFailed:
        PrintLine(host, UnableToRead(log_name));
        return EntryStep::kReadFailed;
      case EntryOutcome::kWriteFailed:
        PrintLine(host, UnableToWrite(log_name));
        return EntryStep::kWriteFailed;
      case EntryOutcome::kLogChanged:
        break;
    }
  }
}

// "Warning: area NAME is not in AREAFILE" for each name of the area list
// file that no area of the area file carries (case of a to z ignored, whole
// names), once per name. Nothing when the area file cannot be read.
void WarnOfUnknownNames(Host& host, const std::string& area_file_name,
                        MaximusVersion version,
                        const std::vector<std::string>& names) {
  if (names.empty()) {
    return;
  }
  AreaFileStream stream = AreaFileStream::Open(host, area_file_name);
  if (stream.ErrorState() != 0) {
    return;
  }
  std::unordered_set<std::string> known;
  for (const std::string_view name : AreaNames(stream, &version)) {
    known.insert(UpperString(name));
  }
  std::unordered_set<std::string> warned;
  for (const std::string& name : names) {
    std::string key = UpperString(name);
    if (!known.contains(key) && warned.insert(std::move(key)).second) {
      std::string line = "Warning: area " + name;
      line += " is not in ";
      line += area_file_name;
      PrintLine(host, line);
    }
  }
}

}  // namespace

int Run(Host& host) {
  const std::vector<std::string>& args = host.Arguments();
  // "/w" without a file name: standard output carries the command lines and
  // nothing else, from the banner on.
  {
    const RunSwitches early = ReadRunSwitches(args);
    host.ReportToStandardError(early.WriteMode && early.OutFile.empty());
  }

  // Resources are created in this order and released in the reverse order,
  // also when a fatal run-time error unwinds the run.
  const std::unique_ptr<Configuration> config =
      Configuration::InitConfiguration(host);
  if (config == nullptr) {
    PrintLine(host, "Unable to initialize INI file.");
    return Code(ExitCode::kIniInitFailed);
  }
  host.Write(kBanner);

  // A command line of nothing but "--dry-run" names no area list file: it
  // is an empty command line.
  if (AreaListFileIndex(args) >= args.size()) {
    host.Write(kUsage);
    return Code(ExitCode::kOk);
  }
  if (args.size() == 2) {
    if (args[1] == "--help" || args[1] == "-h") {
      host.Write(kUsage);
      host.Write(kHelpAfterUsage);
      return Code(ExitCode::kOk);
    }
    if (args[1] == "--version") {
      return Code(ExitCode::kOk);
    }
  }

  const RebuildSettings settings = config->ReadRebuildSettings();
  if (config->ReadFailed()) {
    // Settings read from part of the file (without its Command, say) would
    // mark areas done that no rebuild saw.
    PrintLine(host, UnableToRead(config->FileName()));
    return Code(ExitCode::kReadFailed);
  }
  PrintLine(host, "INI File:" + config->FileName());
  const RunSwitches switches = ReadRunSwitches(args);
  for (const std::string& warning : ArgumentWarnings(args, switches)) {
    PrintLine(host, warning);
  }
  if (switches.WriteMode && !switches.OutFile.empty() &&
      WritesOntoAnInput(host, switches, config->FileName())) {
    PrintLine(host, UnableToWrite(switches.OutFile));
    return Code(ExitCode::kWriteFailed);
  }
  const bool tosser_log_in_use = switches.TosserLogInUse();
  // Held from before the scan until after the completion entry, so that
  // two runs never rebuild the same files at once or lose each other's. A
  // dry run changes nothing and takes no lock.
  std::unique_ptr<FileLock> log_lock;
  if (tosser_log_in_use && !switches.DryRun &&
      !LockTosserLog(host, switches.TosserLog, &log_lock)) {
    return Code(ExitCode::kLogInUse);
  }
  AreaLookup lookup(host, switches.DebugTrace);
  PrintLine(host, "Loading/Sorting....");

  // The completion entry promises that every file accepted up to it has
  // been rebuilt or written out; anything left undone withholds it.
  bool work_left_undone = false;
  // No entry in a dry run, nor after a tosser that wrote no line: that is
  // most likely a misspelt name, and an entry would hide the files from the
  // run with the right one. Nor when htick logged no moved file.
  bool entry_withheld = switches.DryRun;
  TosserScanResult scan;
  std::int16_t rebuilt = 0;
  {
    AreaList list(settings.CaseSensitive);

    if (tosser_log_in_use) {
      scan = ScanTosserLog(host, lookup, list, switches.AreaFile,
                           switches.TosserLog, switches.TosserName,
                           switches.DryRun);
      if (!scan.read_failed.empty()) {
        PrintLine(host, UnableToRead(scan.read_failed) +
                            (scan.read_cut_short
                                 ? " (it was cut short while being read)"
                                 : ""));
        return Code(ExitCode::kReadFailed);
      }
      // Without the log or a readable area file the accepted files could
      // not be mapped; no completion entry, so the next run looks again.
      if (scan.log_missing || scan.area_file_missing ||
          scan.area_file_damaged) {
        work_left_undone = true;
      }
      if (!scan.log_missing && !scan.area_file_missing &&
          scan.tosser_lines == 0) {
        entry_withheld = true;
      }
      // htick logged no moved file at all: an entry now would mark the
      // files it tossed meanwhile as done once its LogLevels show them.
      // Nothing found was left undone, so the exit code stays 0.
      if (scan.htick_moves_not_logged) {
        entry_withheld = true;
      }
      PrintLine(host, "Maximus Version " +
                          std::to_string(lookup.Version().major) +
                          " area file.");
      PrintLine(host, Count16(list.Count()) + " File Tosser entries.");
    }

    const std::int16_t before_file = list.Count();
    std::vector<std::string> listed;
    switch (ReadAreaListFile(host, switches.AreaListFile, settings.Filter, list,
                             switches.AreaFile.empty() ? nullptr : &listed)) {
      case AreaListFileRead::kRead:
        break;
      case AreaListFileRead::kNotFound:
        return Code(ExitCode::kAreaListNotFound);
      case AreaListFileRead::kReadFailed:
        PrintLine(host, UnableToRead(switches.AreaListFile));
        return Code(ExitCode::kReadFailed);
    }
    PrintLine(host, Count16(list.Count() - before_file) + " infile Entries.");
    if (!switches.AreaFile.empty()) {
      WarnOfUnknownNames(host, switches.AreaFile, lookup.Version(), listed);
    }

    const std::int16_t before_purge = list.Count();
    list.PurgeDuplicates();
    PrintLine(host, "Purged " + Count16(before_purge - list.Count()) +
                        " duplicate entries.");
    rebuilt = list.Count();
    PrintLine(host, "Re-building " + Count16(rebuilt) + " areas.");

    BatchOutput output{.write_mode = switches.WriteMode,
                       .out_file = switches.OutFile};
    if (switches.DryRun) {
      // The road of each file to its area, then the command lines as write
      // mode would write them; nothing is started and no file is written.
      for (const std::string& route : scan.routes) {
        PrintLine(host, "  " + route);
      }
      output = {.write_mode = true, .out_file = {}};
    }
    const BatchOutcome outcome =
        RunRebuildCommands(host, settings, output, list);
    if (outcome == BatchOutcome::kWriteFailed) {
      return Code(ExitCode::kWriteFailed);
    }
    // Commands written to standard output count as handed on only once
    // they have left the program.
    if (output.write_mode && output.out_file.empty() && !host.FlushOutput()) {
      PrintLine(host, UnableToWrite("standard output"));
      return Code(ExitCode::kWriteFailed);
    }
    if (outcome == BatchOutcome::kRebuildFailed) {
      work_left_undone = true;  // the next run retries those areas
    }
  }  // The list is destroyed before the completion entry is written.

  bool entry_failed = false;
  if (tosser_log_in_use && !work_left_undone && !entry_withheld) {
    switch (AppendCompletionEntry(host, switches, scan, rebuilt)) {
      case EntryStep::kWritten:
        break;
      case EntryStep::kWithheld:
        work_left_undone = true;
        break;
      case EntryStep::kWriteFailed:
        entry_failed = true;
        break;
      case EntryStep::kReadFailed:
        return Code(ExitCode::kReadFailed);
    }
  }
  PrintLine(host, "Done.");
  if (entry_failed) {
    return Code(ExitCode::kWriteFailed);
  }
  return work_left_undone ? Code(ExitCode::kWorkLeftUndone)
                          : Code(ExitCode::kOk);
}

int KorvaneMain(Host& host) {
  int code = 0;
  try {
    return Run(host);
  } catch (const FatalError& e) {
    code = e.code;
  } catch (const std::bad_alloc&) {
    code = kHeapExhausted;
  }
  host.Write("Runtime error " + std::to_string(code) + "\n");
  return code;
}

}  // namespace korvane
