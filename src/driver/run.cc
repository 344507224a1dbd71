#include "driver/run.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "arealist/area_list.h"
#include "arealist/area_list_file.h"
#include "arealist/rebuild_batcher.h"
#include "driver/exit_code.h"
#include "driver/fatal_error.h"
#include "driver/switches.h"
#include "inifile/configuration.h"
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

int Code(ExitCode code) { return static_cast<int>(code); }

// Counts are reported as signed 16-bit numbers.
std::string Count16(int value) {
  return std::to_string(static_cast<std::int16_t>(value));
}

void PrintLine(Host& host, std::string_view text) {
  host.Write(std::string(text) + "\n");
}

}  // namespace

int Run(Host& host) {
  // Resources are created in this order and released in the reverse order,
  // also when a fatal run-time error unwinds the run.
  const std::unique_ptr<Configuration> config =
      Configuration::InitConfiguration(host);
  if (config == nullptr) {
    PrintLine(host, "Unable to initialize INI file.");
    return Code(ExitCode::kIniInitFailed);
  }
  host.Write(kBanner);

  const std::vector<std::string>& args = host.Arguments();
  if (args.size() <= 1) {
    host.Write(kUsage);
    return Code(ExitCode::kOk);
  }
  if (args.size() == 2) {
    if (args[1] == "--help" || args[1] == "-h") {
      host.Write(kUsage);
      return Code(ExitCode::kOk);
    }
    if (args[1] == "--version") {
      return Code(ExitCode::kOk);
    }
  }

  const RebuildSettings settings = config->ReadRebuildSettings();
  PrintLine(host, "INI File:" + config->FileName());
  const RunSwitches switches = ReadRunSwitches(args);
  AreaLookup lookup(host, switches.DebugTrace);
  PrintLine(host, "Loading/Sorting....");

  const bool tosser_log_in_use = switches.TosserLogInUse();
  bool append_entry = tosser_log_in_use;
  BatchOutcome outcome = BatchOutcome::kOk;
  std::int16_t rebuilt = 0;
  {
    AreaList list(settings.CaseSensitive);

    if (tosser_log_in_use) {
      const TosserScanResult scan =
          ScanTosserLog(host, lookup, list, switches.AreaFile,
                        switches.TosserLog, switches.TosserName);
      // Without a readable area file the accepted files could not be
      // mapped; no completion entry, so the next run looks at them again.
      if (scan.area_file_missing || scan.area_file_damaged) {
        append_entry = false;
      }
      // htick logged no moved file at all: an entry now would mark the
      // files it tossed meanwhile as done once its LogLevels show them.
      if (scan.htick_moves_not_logged) {
        append_entry = false;
      }
      PrintLine(host, "Maximus Version " +
                          std::to_string(lookup.maximus_version().major) +
                          " area file.");
      PrintLine(host, Count16(list.Count()) + " File Tosser entries.");
    }

    const std::int16_t before_file = list.Count();
    if (!ReadAreaListFile(host, switches.AreaListFile, settings.Filter, list)) {
      return Code(ExitCode::kAreaListNotFound);
    }
    PrintLine(host, Count16(list.Count() - before_file) + " infile Entries.");

    const std::int16_t before_purge = list.Count();
    list.PurgeDuplicates();
    PrintLine(host, "Purged " + Count16(before_purge - list.Count()) +
                        " duplicate entries.");
    rebuilt = list.Count();
    PrintLine(host, "Re-building " + Count16(rebuilt) + " areas.");

    BatchSettings batch;
    batch.WriteMode = switches.WriteMode;
    batch.OutFile = switches.OutFile;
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

  if (append_entry) {
    // A log that cannot be appended to leaves no entry and no message.
    (void)AppendLogEntry(host, switches.TosserLog, ':', "KVR",
                         "Korvane : " + Count16(rebuilt) + " areas processed",
                         false);
  }
  PrintLine(host, "Done.");
  return outcome == BatchOutcome::kRebuildFailed
             ? Code(ExitCode::kRebuildFailed)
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
