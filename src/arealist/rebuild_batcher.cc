#include "arealist/rebuild_batcher.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "text/string_util.h"

namespace korvane {

namespace {

// A fixed text of the command line, followed by the blank that separates it
// from what comes next; nothing when the text is empty.
std::string WithBlank(const std::string& text) {
  return text.empty() ? std::string() : text + " ";
}

// Where the command lines go: run one after another, or written out.
class Issuer {
 public:
  Issuer(Host& host, const RebuildSettings& settings, const BatchOutput& output)
      : host_(host), settings_(settings), output_(output) {}

  // Returns false when the output could not be opened; the error is printed.
  bool Open() {
    if (output_.write_mode && !output_.out_file.empty()) {
      // The file is created (replacing an old one) even when no command
      // line follows, so that an old batch file is never run again.
      out_ = host_.CreateOutput(output_.out_file);
      if (out_ == nullptr) {
        return WriteFailed();
      }
    }
    return true;
  }

  // Issues the command for one batch. Returns false when the output file
  // cannot be written; the error is printed.
  bool Issue(const std::string& pre_text, const std::string& batch_line,
             const std::string& post_text) {
    const std::string tail = pre_text + batch_line + " " + post_text;
    // A run that a signal asked to end starts and writes nothing more.
    host_.StopIfAsked();
    if (output_.write_mode) {
      const std::string line = settings_.Command + " " + tail + "\n";
      if (out_ == nullptr) {
        host_.WriteStandardOutput(line);
        return true;
      }
      return out_->Write(line) || WriteFailed();
    }
    host_.Write("Starting " + settings_.Command + "\n");
    const ChildResult result = host_.StartChild(settings_.Command, tail);
    // A stop signal that came while the rebuild program ran was passed on
    // to it, and it has ended: the run ends now, the lock held till here.
    host_.StopIfAsked();
    if (!result.started) {
      host_.Write("Error: unable to start " + settings_.Command + " (" +
                  result.reason + ")\n");
      rebuild_failed_ = true;
    } else if (result.exit_code != 0) {
      std::string message = "Error: " + settings_.Command +
                            " ended with exit code " +
                            std::to_string(result.exit_code);
      if (!result.signal_name.empty()) {
        message += " (" + result.signal_name + ")";
      }
      host_.Write(message + "\n");
      rebuild_failed_ = true;
    }
    return true;
  }

  // Returns false when the output file cannot be put in place.
  bool Close() { return out_ == nullptr || out_->Commit() || WriteFailed(); }

  [[nodiscard]] bool RebuildFailed() const { return rebuild_failed_; }

 private:
  bool WriteFailed() {
    // A write that a stop signal cut short is no failure of the file.
    host_.StopIfAsked();
    std::string reason = host_.FailureReason();
    if (reason.empty()) {
      reason = "unknown reason";
    }
    host_.Write("Error: unable to write " + output_.out_file + " (" + reason +
                ")\n");
    return false;
  }

  Host& host_;
  const RebuildSettings& settings_;
  const BatchOutput& output_;
  std::unique_ptr<OutputFile> out_;
  bool rebuild_failed_ = false;
};

// The bytes sh takes as they stand in a word.
bool ShellSafe(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') ||
         std::string_view("_.,+-/:@%=").find(static_cast<char>(c)) !=
             std::string_view::npos;
}

std::string ShellQuoted(const std::string& name) {
  if (std::all_of(name.begin(), name.end(), [](char c) {
        return ShellSafe(static_cast<unsigned char>(c));
      })) {
    return name;
  }
  std::string quoted = "'";
  for (const char c : name) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::string BatchFileQuoted(const std::string& name) {
  const bool quote = name.find_first_of("&|<>^()\"") != std::string::npos;
  std::string written = quote ? "\"" : "";
  for (const char c : name) {
    if (c == '%' || (quote && c == '"')) {
      written += c;
    }
    written += c;
  }
  if (quote) {
    written += '"';
  }
  return written;
}

}  // namespace

std::string QuotedName(const std::string& name, ScriptQuoting quoting) {
  switch (quoting) {
    case ScriptQuoting::kShell:
      return ShellQuoted(name);
    case ScriptQuoting::kBatchFile:
      return BatchFileQuoted(name);
    case ScriptQuoting::kNone:
      break;
  }
  return name;
}

BatchOutcome RunRebuildCommands(Host& host, const RebuildSettings& settings,
                                const BatchOutput& output, AreaList& list) {
  Issuer issuer(host, settings, output);
  if (!issuer.Open()) {
    return BatchOutcome::kWriteFailed;
  }
  const std::string pre_text = WithBlank(settings.PreOptions);
  const std::string post_text = WithBlank(settings.PostOptions);
  // The room for the names: what MaxLength leaves beside the fixed texts,
  // the blank after Command and the blank after the names. A line holding
  // names therefore stays below MaxLength.
  const long budget = long{settings.MaxLength} -
                      static_cast<long>(settings.Command.size() +
                                        pre_text.size() + post_text.size() + 2);
  // A MaxAreas below 1 would let no batch take a name.
  const int max_areas = std::max<int>(settings.MaxAreas, 1);
  // A name counts as it is written.
  const ScriptQuoting quoting =
      output.write_mode ? output.quoting : ScriptQuoting::kNone;

  while (list.Count() > 0) {
    std::string batch_line;
    for (int k = 1; list.Count() > 0 && k <= max_areas; ++k) {
      const std::string name = QuotedName(list.First(), quoting);
      // The blank after each name taken so far counts, so the names with
      // their blanks plus the new name must stay below the budget; and the
      // name with its blank must fit the 255 characters of the batch line.
      if (budget < 0 ||
          static_cast<long>(batch_line.size() + name.size()) >= budget ||
          batch_line.size() + name.size() + 1 > kShortStringCapacity) {
        break;
      }
      batch_line += name;
      batch_line += ' ';
      list.RemoveFirst();
    }
    if (batch_line.empty()) {
      // The first name fits no command line within the limits. It is not
      // dropped: it goes alone on a line of its own.
      host.Write("Warning: area " + list.First() + " exceeds MaxLength\n");
      batch_line = QuotedName(list.First(), quoting);
      list.RemoveFirst();
    } else {
      batch_line.pop_back();  // the blank after the last name
    }
    if (!issuer.Issue(pre_text, batch_line, post_text)) {
      return BatchOutcome::kWriteFailed;
    }
  }
  // A signal that came after the last command line leaves the target as
  // it was, too.
  host.StopIfAsked();
  if (!issuer.Close()) {
    return BatchOutcome::kWriteFailed;
  }
  return issuer.RebuildFailed() ? BatchOutcome::kRebuildFailed
                                : BatchOutcome::kOk;
}

}  // namespace korvane
