#include "driver/run.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "arealist/area_list.h"
#include "arealist/area_list_file.h"
#include "arealist/rebuild_batcher.h"
#include "driver/exit_code.h"
#include "driver/fatal_error.h"
#include "driver/switches.h"
#include "inifile/configuration.h"
#include "text/string_util.h"
#include "tosser/area_file.h"
#include "tosser/find_file_list.h"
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

void PrintLine(Host& host, std::string_view text) {
  host.Write(std::string(text) + "\n");
}

}  // namespace

namespace {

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
  PrintLine(host, "INI File:" + config->FileName());
  const RunSwitches switches = ReadRunSwitches(args);
  for (const std::string& warning : ArgumentWarnings(args, switches)) {
    PrintLine(host, warning);
  }
  AreaLookup lookup(host, switches.DebugTrace);
  PrintLine(host, "Loading/Sorting....");

  const bool tosser_log_in_use = switches.TosserLogInUse();
  bool append_entry = tosser_log_in_use && !switches.DryRun;
  // Work left undone that the run reported: the next run must do it.
  bool work_left = false;
  BatchOutcome outcome = BatchOutcome::kOk;
  std::int16_t rebuilt = 0;
  {
    AreaList list(settings.CaseSensitive);

    TosserScanResult scan;
    if (tosser_log_in_use) {
      scan = ScanTosserLog(host, lookup, list, switches.AreaFile,
                           switches.TosserLog, switches.TosserName,
                           switches.DryRun);
      // Without the log or a readable area file the accepted files could
      // not be mapped; no completion entry, so the next run looks at them
      // again.
      if (scan.log_missing || scan.area_file_missing ||
          scan.area_file_damaged) {
        work_left = true;
        append_entry = false;
      }
      // A tosser that wrote no line is most likely a misspelt name: an
      // entry now would hide the files from the run with the right one.
      if (!scan.log_missing && !scan.area_file_missing &&
          scan.tosser_lines == 0) {
        append_entry = false;
      }
      PrintLine(host, "Maximus Version " +
                          std::to_string(lookup.maximus_version().major) +
                          " area file.");
      PrintLine(host, Count16(list.Count()) + " File Tosser entries.");
    }

    const std::int16_t before_file = list.Count();
    std::vector<std::string> listed;
    if (!ReadAreaListFile(host, switches.AreaListFile, settings.Filter, list,
                          switches.AreaFile.empty() ? nullptr : &listed)) {
      return Code(ExitCode::kAreaListNotFound);
    }
    PrintLine(host, Count16(list.Count() - before_file) + " infile Entries.");
    if (!switches.AreaFile.empty()) {
      WarnOfUnknownNames(host, switches.AreaFile, lookup.maximus_version(),
                         listed);
    }

    const std::int16_t before_purge = list.Count();
    list.PurgeDuplicates();
    PrintLine(host, "Purged " + Count16(before_purge - list.Count()) +
                        " duplicate entries.");
    rebuilt = list.Count();
    PrintLine(host, "Re-building " + Count16(rebuilt) + " areas.");

    BatchSettings batch;
    batch.WriteMode = switches.WriteMode;
    batch.OutFile = switches.OutFile;
    if (switches.DryRun) {
      // The road of each file to its area, then the command lines as write
      // mode would write them; nothing is started and no file is written.
      for (const std::string& route : scan.routes) {
        PrintLine(host, "  " + route);
      }
      batch.WriteMode = true;
      batch.OutFile.clear();
    }
    batch.Command = settings.Command;
    batch.PreOptions = settings.PreOptions;
    batch.PostOptions = settings.PostOptions;
    batch.MaxAreas = settings.MaxAreas;
    batch.MaxLength = settings.MaxLength;
    outcome = RunRebuildCommands(host, batch, list);
    if (outcome == BatchOutcome::kWriteFailed) {
      return Code(ExitCode::kWriteFailed);
    }
  }  // The list is destroyed before the completion entry is written.

  // Areas whose rebuild failed are not done: the next run retries them.
  if (outcome == BatchOutcome::kRebuildFailed) {
    append_entry = false;
  }
  if (append_entry) {
    // A log that cannot be appended to leaves no entry and no message.
    (void)AppendLogEntry(host, switches.TosserLog, ':', "KVR",
                         "Korvane : " + Count16(rebuilt) + " areas processed",
                         false);
  }
  PrintLine(host, "Done.");
  return outcome == BatchOutcome::kRebuildFailed || work_left
             ? Code(ExitCode::kWorkLeft)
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
