/*
 * Appends each piece to both copies, cutting colour and text separately, so that a cut text is the
 * same in both.
 */
#include "bulletin/twin_writer.h"

#include "bulletin/text_shaping.h"

namespace bulletin {

void TwinWriter::writePiece(std::string_view colour, std::string_view text) {
  const std::string cutText = cutToCapacity(text);
  ansi_ += cutToCapacity(colour);
  ansi_ += cutText;
  plain_ += cutText;
}

void TwinWriter::writeLine(std::string_view colour, std::string_view text) {
  writePiece(colour, text);
  ansi_ += "\r\n";
  plain_ += "\r\n";
}

}  // namespace bulletin
