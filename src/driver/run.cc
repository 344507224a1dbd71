#include "driver/run.h"

#include <algorithm>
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
#include "base/run_stopped.h"
#include "driver/exit_code.h"
#include "driver/help_text.h"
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

int Code(ExitCode code) { return static_cast<int>(code); }

// Counts are reported as signed 16-bit numbers.
std::string Count16(int value) {
  return std::to_string(static_cast<std::int16_t>(value));
}

// Every report line of the run goes out through here; a run that a signal
// asked to end, or whose report cannot be written, ends at the next one.
void PrintLine(Host& host, std::string_view text) {
  host.StopIfAsked();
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
    host.StopIfAsked();  // a signal cut the wait short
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

// An "unable to" line ends with the system's reason for the failure that
// caused it.
std::string WithReason(const Host& host, std::string line) {
  const std::string reason = host.FailureReason();
  line += " (";
  line += reason.empty() ? "unknown reason" : reason;
  line += ')';
  return line;
}

std::string UnableToRead(const Host& host, const std::string& name) {
  return WithReason(host, "Error: unable to read " + name);
}

std::string UnableToWrite(const Host& host, const std::string& name) {
  return WithReason(host, "Error: unable to write " + name);
}

// How the completion entry step of a run ended; its lines are printed.
enum class EntryResult { kWritten, kWithheld, kWriteFailed, kReadFailed };

// Appends the completion entry for a run that rebuilt or wrote out every
// area it found, unless the log changed under the run in a way that would
// let the entry hide files no rebuild saw.
EntryResult AppendCompletionEntry(Host& host, const RunSwitches& switches,
                                  AppendFile* log, const TosserScanResult& scan,
                                  std::int16_t rebuilt) {
  const std::string& log_name = switches.TosserLog;
  if (log == nullptr) {
    PrintLine(host, UnableToWrite(host, log_name));
    return EntryResult::kWriteFailed;
  }
  switch (WriteCompletionEntry(
      host, *log, log_name, scan, switches.TosserName,
      "Korvane : " + Count16(rebuilt) + " areas processed")) {
    case EntryStep::kWritten:
      return EntryResult::kWritten;
    case EntryStep::kUnfinishedLine:
      PrintLine(host, "Warning: " + log_name +
                          " ends in an unfinished line; no completion entry "
                          "written");
      return EntryResult::kWithheld;
    case EntryStep::kRotatedOrCut:
      PrintLine(host, "Warning: " + log_name +
                          " was rotated or cut during the run; no completion "
                          "entry written");
      return EntryResult::kWithheld;
    case EntryStep::kGrew:
      PrintLine(host, "Warning: " + log_name +
                          " grew during the run; no completion entry written");
      return EntryResult::kWithheld;
    case EntryStep::kReadFailed:
      PrintLine(host, UnableToRead(host, log_name));
      return EntryResult::kReadFailed;
    case EntryStep::kWriteFailed:
      PrintLine(host, UnableToWrite(host, log_name));
      return EntryResult::kWriteFailed;
  }
  return EntryResult::kWriteFailed;
}

// "Warning: area NAME is not in AREAFILE" for each name of the area list
// file that no area of the area file carries, once per name. Names are
// compared as the rebuild program compares them: case of a to z ignored,
// whole, areas only (a division names none), and a name ending in '*'
// stands for every area whose name begins with the text before it. Nothing
// is checked against a file that cannot be read, is damaged or is no
// file-area file.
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
  const std::uint32_t signature = AreaFileSignature(stream);
  if (signature != kFileAreaSignature && signature != kAreaDatSignature) {
    return;
  }
  std::unordered_set<std::string> known;
  std::vector<std::string> known_names;
  for (const std::string_view name : AreaNames(stream, &version)) {
    known_names.push_back(UpperString(name));
    known.insert(known_names.back());
  }
  if (stream.ErrorState() != 0) {
    return;  // damaged: its names are not all there
  }
  const auto carried = [&](const std::string& key) {
    if (key.empty() || key.back() != '*') {
      return known.contains(key);
    }
    const std::string_view prefix =
        std::string_view(key).substr(0, key.size() - 1);
    return std::ranges::any_of(known_names, [prefix](const std::string& area) {
      return std::string_view(area).starts_with(prefix);
    });
  };
  std::unordered_set<std::string> warned;
  for (const std::string& name : names) {
    std::string key = UpperString(name);
    if (!carried(key) && warned.insert(std::move(key)).second) {
      std::string line = "Warning: area " + name;
      line += " is not in ";
      line += area_file_name;
      PrintLine(host, line);
    }
  }
}

// Where the run looked for its configuration, for the line that refuses an
// empty Command: the file's path, or the folders searched.
std::string WhereConfigured(const Configuration& config) {
  if (config.Found()) {
    return config.FileName();
  }
  std::string folders;
  for (const std::string& dir : config.ConfigSearchPath()) {
    if (dir.empty()) {
      continue;
    }
    if (!folders.empty()) {
      folders += ", ";
    }
    folders += dir;
  }
  return "no configuration file in " + folders;
}

// The mistakes in the set-up that refuse the run before anything is done,
// each with its line: arguments that are no switch, tosser switches that
// are not all given, no Command. The exit code, or nothing when the run
// may go on.
std::optional<int> RefusedSetUp(Host& host,
                                const std::vector<std::string>& args,
                                const RunSwitches& switches,
                                const Configuration& config,
                                const RebuildSettings& settings) {
  const std::vector<std::string> errors = ArgumentErrors(args, switches);
  for (const std::string& error : errors) {
    PrintLine(host, error);
  }
  if (!errors.empty()) {
    return Code(ExitCode::kSetupWrong);
  }
  // Commands with no program in them would run nothing, or write lines a
  // script cannot run, and the entry would mark the areas done.
  if (settings.Command.empty()) {
    PrintLine(host,
              "Error: no Command is set (" + WhereConfigured(config) + ")");
    return Code(ExitCode::kSetupWrong);
  }
  return std::nullopt;
}

// Opens the tosser log that the scan reads and the completion entry is
// appended to: one open file for both, so that the entry lands in the file
// that was scanned. The log must take the entry (a run that could not
// append it would rebuild everything again on every run), so it is opened
// for appending before anything is done; a dry run, which appends nothing,
// checks that and reads the log opened for reading. A log that does not
// exist is left to the scan ("not found !"), *log staying empty. The exit
// code, or nothing when the run may go on.
std::optional<int> OpenTosserLog(Host& host, const RunSwitches& switches,
                                 std::unique_ptr<AppendFile>* log) {
  const std::string& name = switches.TosserLog;
  ReadStatus status = ReadStatus::kOk;
  if (host.OpenInput(name, &status) == nullptr) {
    if (status == ReadStatus::kReadFailed) {
      PrintLine(host, UnableToRead(host, name));
      return Code(ExitCode::kReadFailed);
    }
    return std::nullopt;
  }
  std::unique_ptr<AppendFile> appended = host.OpenAppend(name);
  if (appended == nullptr) {
    PrintLine(host, UnableToWrite(host, name));
    return Code(ExitCode::kWriteFailed);
  }
  *log = switches.DryRun ? host.OpenRead(name) : std::move(appended);
  return std::nullopt;
}

// What a dry run checks that the real run would meet only later, each with
// the real run's line: that Command can be started (run mode, when there is
// a batch) and that the /w file can be created or replaced. The exit code
// the real run would end with, or nothing.
std::optional<int> DryRunLaterChecks(Host& host, const RunSwitches& switches,
                                     const RebuildSettings& settings,
                                     std::int16_t areas) {
  if (switches.WriteMode && !switches.OutFile.empty()) {
    const std::string why = host.WhyNotCreatable(switches.OutFile);
    if (!why.empty()) {
      PrintLine(host, "Error: unable to write " + switches.OutFile + " (" +
                          why + ")");
      return Code(ExitCode::kWriteFailed);
    }
  }
  if (!switches.WriteMode && areas > 0) {
    const std::string why = host.WhyNotStartable(settings.Command);
    if (!why.empty()) {
      PrintLine(host, "Error: unable to start " + settings.Command + " (" +
                          why + ")");
      return Code(ExitCode::kWorkLeftUndone);
    }
  }
  return std::nullopt;
}

// The exit code of a run that went to the end: work left undone comes
// before a set-up that looks wrong; a dry run ends as the run it shows
// would have.
int FinalCode(bool work_left_undone, bool setup_wrong,
              std::optional<int> dry_run_code) {
  // A /w file that cannot be written ends the real run at once.
  if (dry_run_code == Code(ExitCode::kWriteFailed)) {
    return *dry_run_code;
  }
  if (work_left_undone) {
    return Code(ExitCode::kWorkLeftUndone);
  }
  if (dry_run_code) {
    return *dry_run_code;
  }
  return setup_wrong ? Code(ExitCode::kSetupWrong) : Code(ExitCode::kOk);
}
// What the steps of a run found, for its completion entry and exit code.
struct RunOutcome {
  TosserScanResult scan;
  std::int16_t rebuilt = 0;
  // The completion entry promises that every file accepted up to it has
  // been rebuilt or written out; anything left undone withholds it (exit
  // code 1).
  bool work_left_undone = false;
  // No entry in a dry run, nor after a set-up warning: an entry would hide
  // the files from the run with the set-up mended.
  bool entry_withheld = false;
  // A warning said the set-up looks wrong (exit code 6 unless work was left
  // undone).
  bool setup_wrong = false;
  // What the checks of a dry run found the real run would end with.
  std::optional<int> dry_run_code;
};

// The usage text, --help and --version: the exit code when the command line
// asks for one of them, nothing otherwise.
std::optional<int> AnswerInformationOnly(Host& host,
                                         const std::vector<std::string>& args) {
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
      host.Write(kVersionAfterBanner);
      return Code(ExitCode::kOk);
    }
  }
  return std::nullopt;
}

// The mistakes refused right after the switches are read, before anything
// is done: those of the set-up, and a /w target that is one of the run's
// inputs or that the user may not write. The exit code, or nothing.
std::optional<int> RefusedBeforeTheRun(Host& host,
                                       const std::vector<std::string>& args,
                                       const RunSwitches& switches,
                                       const Configuration& config,
                                       const RebuildSettings& settings) {
  if (const std::optional<int> refused =
          RefusedSetUp(host, args, switches, config, settings)) {
    return refused;
  }
  if (!switches.WriteMode || switches.OutFile.empty()) {
    return std::nullopt;
  }
  if (WritesOntoAnInput(host, switches, config.FileName())) {
    PrintLine(host, "Error: unable to write " + switches.OutFile +
                        " (it is a file this run reads)");
    return Code(ExitCode::kWriteFailed);
  }
  // A target the user may not write is refused as a shell's ">" refuses
  // it, not once every command line was written.
  if (const std::optional<std::string> refused =
          host.WriteRefusal(switches.OutFile)) {
    PrintLine(host, "Error: unable to write " + switches.OutFile + " (" +
                        *refused + ")");
    return Code(ExitCode::kWriteFailed);
  }
  return std::nullopt;
}

// Takes the tosser log's lock (not in a dry run, which changes nothing) and
// opens the log that the scan reads and the entry goes into. The lock is
// held from before the scan until after the completion entry, so that two
// runs never rebuild the same files at once or lose each other's. The exit
// code, or nothing when the run may go on.
std::optional<int> OpenTheLog(Host& host, const RunSwitches& switches,
                              std::unique_ptr<FileLock>* lock,
                              std::unique_ptr<AppendFile>* log) {
  if (!switches.DryRun && !LockTosserLog(host, switches.TosserLog, lock)) {
    return Code(ExitCode::kLogInUse);
  }
  return OpenTosserLog(host, switches, log);
}

// Scans the tosser log into list and reports what it found. The exit code
// when the run ends here, nothing otherwise.
std::optional<int> ScanTheLog(Host& host, AreaLookup& lookup, AreaList& list,
                              const RunSwitches& switches, AppendFile* log,
                              RunOutcome* run) {
  run->scan = ScanTosserLog(host, lookup, list, switches.AreaFile,
                            switches.TosserLog, switches.TosserName, {}, log);
  const TosserScanResult& scan = run->scan;
  if (!scan.read_failed.empty()) {
    PrintLine(host, scan.read_cut_short
                        ? "Error: unable to read " + scan.read_failed +
                              " (it was cut short while being read)"
                        : UnableToRead(host, scan.read_failed));
    return Code(ExitCode::kReadFailed);
  }
  // Without the log or a readable area file the accepted files could not
  // be mapped; no completion entry, so the next run looks again.
  if (scan.log_missing || scan.area_file_missing || scan.area_file_damaged) {
    run->work_left_undone = true;
  }
  // A tosser that wrote no line (a misspelt /TN, most likely) or no
  // accepted-file line, an htick without level M, or files before a
  // rotation in a copy that cannot be read.
  if (scan.setup_wrong || scan.rotated_copy_compressed) {
    run->entry_withheld = true;
    run->setup_wrong = true;
  }
  PrintLine(host, "Maximus Version " + std::to_string(lookup.Version().major) +
                      " area file.");
  PrintLine(host, Count16(list.Count()) + " File Tosser entries.");
  return std::nullopt;
}

// Adds the names of the area list file to list, reports them, and warns of
// those that the area file does not know. The exit code when the run ends
// here, nothing otherwise.
std::optional<int> ReadTheAreaList(Host& host, const RunSwitches& switches,
                                   const RebuildSettings& settings,
                                   const AreaLookup& lookup, AreaList& list) {
  const std::int16_t before_file = list.Count();
  std::vector<std::string> listed;
  switch (ReadAreaListFile(host, switches.AreaListFile, settings.Filter, list,
                           switches.AreaFile.empty() ? nullptr : &listed)) {
    case AreaListFileRead::kRead:
      break;
    case AreaListFileRead::kNotFound:
      return Code(ExitCode::kAreaListNotFound);
    case AreaListFileRead::kReadFailed:
      PrintLine(host, UnableToRead(host, switches.AreaListFile));
      return Code(ExitCode::kReadFailed);
  }
  PrintLine(host, Count16(list.Count() - before_file) + " infile Entries.");
  if (!switches.AreaFile.empty()) {
    WarnOfUnknownNames(host, switches.AreaFile, lookup.Version(), listed);
  }
  return std::nullopt;
}

// Sorts out the duplicates of list and hands its names on: runs the rebuild
// commands or writes them out (a dry run shows, before the command lines
// write mode would write, each file's road to its area). The exit code when
// the run ends here, nothing otherwise.
std::optional<int> HandOn(Host& host, const RunSwitches& switches,
                          const RebuildSettings& settings, AppendFile* log,
                          AreaList& list, RunOutcome* run) {
  const std::int16_t before_purge = list.Count();
  list.PurgeDuplicates();
  PrintLine(host, "Purged " + Count16(before_purge - list.Count()) +
                      " duplicate entries.");
  run->rebuilt = list.Count();
  PrintLine(host, "Re-building " + Count16(run->rebuilt) + " areas.");

  BatchOutput output{.write_mode = switches.WriteMode,
                     .out_file = switches.OutFile,
                     .quoting = kHostScriptQuoting};
  if (switches.DryRun) {
    // Nothing is started and no file is written.
    if (switches.TosserLogInUse() &&
        !PrintRoutes(host, switches.AreaFile, switches.TosserLog,
                     switches.TosserName, run->scan, log)) {
      PrintLine(host, UnableToRead(host, switches.TosserLog));
      return Code(ExitCode::kReadFailed);
    }
    output = {
        .write_mode = true, .out_file = {}, .quoting = kHostScriptQuoting};
    run->dry_run_code =
        DryRunLaterChecks(host, switches, settings, run->rebuilt);
  }
  const BatchOutcome outcome = RunRebuildCommands(host, settings, output, list);
  if (outcome == BatchOutcome::kWriteFailed) {
    return Code(ExitCode::kWriteFailed);
  }
  // Commands written to standard output count as handed on only once they
  // have left the program.
  if (output.write_mode && output.out_file.empty() && !host.FlushOutput()) {
    PrintLine(host, UnableToWrite(host, "standard output"));
    return Code(ExitCode::kWriteFailed);
  }
  if (outcome == BatchOutcome::kRebuildFailed) {
    run->work_left_undone = true;  // the next run retries those areas
  }
  return std::nullopt;
}

// Appends the completion entry when everything found was handed on, ends
// the report, and gives the run's exit code.
int FinishTheRun(Host& host, const RunSwitches& switches, AppendFile* log,
                 RunOutcome& run) {
  bool entry_failed = false;
  if (switches.TosserLogInUse() && !run.work_left_undone &&
      !run.entry_withheld) {
    host.StopIfAsked();  // an interrupted run marks nothing done
    switch (AppendCompletionEntry(host, switches, log, run.scan, run.rebuilt)) {
      case EntryResult::kWritten:
        break;
      case EntryResult::kWithheld:
        run.work_left_undone = true;
        break;
      case EntryResult::kWriteFailed:
        entry_failed = true;
        break;
      case EntryResult::kReadFailed:
        return Code(ExitCode::kReadFailed);
    }
  }
  if (switches.DryRun) {
    PrintLine(host, "Dry run: nothing was started, written or appended.");
  }
  PrintLine(host, "Done.");
  if (entry_failed) {
    return Code(ExitCode::kWriteFailed);
  }
  return FinalCode(run.work_left_undone, run.setup_wrong, run.dry_run_code);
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
  if (const std::optional<int> code = AnswerInformationOnly(host, args)) {
    return *code;
  }

  const RebuildSettings settings = config->ReadRebuildSettings();
  if (config->ReadFailed()) {
    // Settings read from part of the file (without its Command, say) would
    // mark areas done that no rebuild saw.
    PrintLine(host, UnableToRead(host, config->FileName()));
    return Code(ExitCode::kReadFailed);
  }
  PrintLine(host, "INI File:" + config->FileName());
  const RunSwitches switches = ReadRunSwitches(args);
  if (const std::optional<int> refused =
          RefusedBeforeTheRun(host, args, switches, *config, settings)) {
    return *refused;
  }
  std::unique_ptr<FileLock> log_lock;
  std::unique_ptr<AppendFile> log;
  if (switches.TosserLogInUse()) {
    if (const std::optional<int> code =
            OpenTheLog(host, switches, &log_lock, &log)) {
      return *code;
    }
  }
  AreaLookup lookup(host, switches.DebugTrace);
  PrintLine(host, "Loading/Sorting....");

  RunOutcome run;
  run.entry_withheld = switches.DryRun;
  {
    AreaList list(settings.CaseSensitive);
    std::optional<int> ended;
    if (switches.TosserLogInUse()) {
      ended = ScanTheLog(host, lookup, list, switches, log.get(), &run);
    }
    if (!ended) {
      ended = ReadTheAreaList(host, switches, settings, lookup, list);
    }
    if (!ended) {
      ended = HandOn(host, switches, settings, log.get(), list, &run);
    }
    if (ended) {
      return *ended;
    }
  }  // The list is destroyed before the completion entry is written.
  return FinishTheRun(host, switches, log.get(), run);
}

int KorvaneMain(Host& host) {
  host.CatchStopSignals();
  int code = 0;
  try {
    code = Run(host);
    // Lines of the report that never left the program (into a pipe that
    // was closed, onto a full disk) are a failed write, as for /w.
    if (!host.OutputFailure().empty()) {
      host.WriteStandardError("Error: unable to write " + host.OutputFailure() +
                              "\n");
      return Code(ExitCode::kWriteFailed);
    }
    return code;
  } catch (const RunStopped& stop) {
    const std::string line = stop.message + "\n";
    if (stop.to_standard_error) {
      host.WriteStandardError(line);
    } else {
      host.Write(line);
    }
    return stop.exit_code;
  } catch (const FatalError& e) {
    code = e.code;
  } catch (const std::bad_alloc&) {
    code = kHeapExhausted;
  }
  host.Write("Runtime error " + std::to_string(code) + "\n");
  return code;
}

}  // namespace korvane
