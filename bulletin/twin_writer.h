// The twin writer: every bulletin is written twice in step, an ANSI copy in
// which each piece of text follows its colour sequence, and a plain copy with
// the text alone. Both copies are built in memory and written out whole.
#ifndef BULLETIN_TWIN_WRITER_H_
#define BULLETIN_TWIN_WRITER_H_

#include <string>
#include <string_view>

namespace bulletin {

class TwinWriter {
 public:
  // Appends `colour` (an ANSI select-graphic-rendition sequence, or empty)
  // and `text` to the ANSI copy, and `text` alone to the plain copy; each is
  // cut to 80 characters.
  void writePiece(std::string_view colour, std::string_view text);
  // As writePiece, then ends the line in both copies with CR LF.
  void writeLine(std::string_view colour, std::string_view text);

  const std::string& ansiCopy() const { return ansi_; }
  const std::string& plainCopy() const { return plain_; }

 private:
  std::string ansi_;
  std::string plain_;
};

}  // namespace bulletin

#endif  // BULLETIN_TWIN_WRITER_H_
