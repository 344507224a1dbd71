#include "text/line_reader.h"

namespace korvane {

LineReader::LineReader(InputFile& in, std::size_t keep) : in_(in), keep_(keep) {}
bool LineReader::Next(std::string_view*) { return false; }
bool LineReader::Fill() { return false; }

}  // namespace korvane
