#pragma once

#include "CodePage.h"
#include "OpenPack.h"
#include "RecordIndex.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::pack {

// Why a save wrote nothing.
struct SaveRefusal {
    enum class Reason {
        UnheldCharacters, // the text has characters BIG5 cannot hold
        WrongLength,      // its BIG5 form is not exactly as long as the record
        UnstableBytes,    // the record holds bytes that would not survive decoding and encoding
        OutsidePack,      // the record does not lie inside the pack
    };
    Reason reason;
    std::string message; // for the user
    std::vector<encoding::UnheldCharacter> unheld;
    std::int64_t expectedLength = 0;
    std::int64_t actualLength = 0;
};

struct SaveResult {
    std::optional<SaveRefusal> refusal;
    bool changed = false; // false also when the record already held these bytes

    [[nodiscard]] bool saved() const { return !refusal; }
};

// Points of a save at which a test may stop the process.
enum class SaveStep { JournalWritten, PackPartlyWritten, PackWritten };

struct SaveHooks {
    std::function<void(SaveStep)> onStep;
};

// The message "数据长度不正确" of a length that does not match.
inline constexpr std::string_view kWrongLengthMessage = "数据长度不正确";

// Checks the text against the record without touching the pack: a refusal, or nothing.
[[nodiscard]] std::optional<SaveRefusal> checkText(std::u16string_view text,
                                                   std::int64_t recordLength);

// Writes `text` as BIG5 over the record, in place, when its BIG5 form is exactly as long as the
// record and every character has a form; otherwise writes nothing and says why. The save is
// journalled: whenever the process or the machine stops, the pack holds the old record or the
// new one once it is opened again. A PackError when the pack cannot be written.
[[nodiscard]] SaveResult saveRecord(OpenPack& pack, const RecordPlace& place,
                                    std::u16string_view text, const SaveHooks& hooks = {});

} // namespace velmo::pack
