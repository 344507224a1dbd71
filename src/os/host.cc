#include "os/host.h"

#include <optional>
#include <string>
#include <string_view>

#include "base/run_stopped.h"

namespace korvane {

void Host::StopIfAsked() {
  if (const std::optional<Interruption> signal = Interrupted()) {
    throw RunStopped{signal->exit_code,
                     "Error: interrupted (" + signal->name + ")", false};
  }
  if (!output_failure_.empty()) {
    // The report may be what could not be written: the message goes where
    // it can still be read.
    throw RunStopped{3, "Error: unable to write " + output_failure_, true};
  }
}

void Host::NoteOutputFailed(std::string_view stream, std::string_view reason) {
  if (output_failure_.empty()) {
    output_failure_ = std::string(stream) + " (" + std::string(reason) + ")";
  }
  failures_.Note(std::string(reason));
}

}  // namespace korvane
