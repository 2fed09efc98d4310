#pragma once

#include "Catalogue.h"
#include "ModdingError.h"

#include <string>
#include <string_view>

namespace velmo::modding {

// The lines of a text file the modding commands read (manifest, patch), numbered for messages.
// Lines end in LF or CR LF; the last one may lack it. A line holding a lone CR, a zero byte or
// anything that is not UTF-8 is refused: nothing the writers write holds one.
class NumberedLines {
public:
    // `lineMessage` tells which line of which file a message is about: "%1" the line's number,
    // "%2" what is wrong with it (messages::kManifestLine, messages::kPatchLine). `linesBefore`:
    // the lines of the file before `text` (a piece of a file read in pieces).
    NumberedLines(std::string_view text, const messages::Message& lineMessage,
                  std::size_t linesBefore = 0);

    [[nodiscard]] bool atEnd() const { return text_.empty(); }
    // The next line without its line end; a ModdingError for a line refused as above.
    [[nodiscard]] std::string_view next();
    // The line message for the line last read and `what`.
    [[nodiscard]] ModdingError error(messages::Fact what) const;

private:
    std::string_view text_;
    const messages::Message* lineMessage_; // a catalogue entry: phrases keep its address
    std::size_t number_ = 0;
};

} // namespace velmo::modding
