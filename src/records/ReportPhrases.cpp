/*
 * Turns the outcomes of a write or of its check into phrases for the user. describe() first lets
 * summaryOf() choose one sentence from the outcome counts, then walks the records in report order
 * and phrases those refused or skipped, and copies the warnings as they are. A refused record is
 * named through recordPhrase(), which takes the inner file's name from innerFilePhrase(). The
 * phrases are built from message objects and their facts, so laying them out is left to the
 * caller.
 */
#include "ReportPhrases.h"

#include "CodePage.h"
#include "Layout.h"
#include "RecordMessages.h"

namespace velmo::records {

messages::Phrase innerFilePhrase(std::string_view fileId) {
    const int period = periodOf(fileId);
    if (period > 0) {
        return messages::Phrase(pack::periodName(period));
    }
    if (fileId == "item") {
        return messages::Phrase(messages::kItemFileName);
    }
    return messages::Phrase(messages::kAsItStands, {std::string(fileId)});
}

messages::Phrase recordPhrase(const RecordId& id, const std::u16string& name) {
    if (name.empty()) {
        return {messages::kRecordPlace, {innerFilePhrase(id.file), std::to_string(id.number)}};
    }
    return {messages::kRecordLabel,
            {innerFilePhrase(id.file), std::to_string(id.number), encoding::toUtf8(name)}};
}

namespace {

// The summary: what was written, or why nothing was.
messages::Phrase summaryOf(const TransactionReport& report) {
    const auto count = [&report](Outcome outcome) {
        return static_cast<std::int64_t>(report.count(outcome));
    };
    // The cases below are tried in order and the first match wins. With 2 WouldSave and 1 Refused,
    // the first two fail and the refusal is told, not the 2 that passed.
    const std::int64_t refused = count(Outcome::Refused) + count(Outcome::Skipped);
    const std::int64_t saved = count(Outcome::Saved);
    // An edit whose record already held its bytes is saved too, without a byte written.
    if (saved > 0 && count(Outcome::NotSaved) == 0) {
        const messages::Phrase wrote(messages::kWroteRecords, saved);
        if (refused > 0) {
            return {messages::kWroteButSkipped,
                    {wrote, messages::Phrase(messages::kSkippedRefused, refused)}};
        }
        return wrote;
    }
    const std::int64_t would = count(Outcome::WouldSave) + count(Outcome::Planned);
    // A check of a write that leaves the refused records out: the rest can be written.
    if (would > 0 && count(Outcome::Refused) == 0 && count(Outcome::Skipped) > 0) {
        // Example: 5 WouldSave and 2 Skipped give 5 that can be written and 2 left out. A single
        // Refused rules this case out.
        return {messages::kWroteButSkipped,
                {messages::Phrase(messages::kCanWriteRecords, would),
                 messages::Phrase(messages::kSkippedRefused, count(Outcome::Skipped))}};
    }
    if (refused > 0) {
        return {messages::kRefusedNothingWritten, refused};
    }
    if (would > 0) {
        return {messages::kCanWriteRecords, would};
    }
    return messages::Phrase(messages::kNothingToWrite);
}

} // namespace

ReportPhrases describe(const TransactionReport& report) {
    ReportPhrases phrases{summaryOf(report), {}, report.warnings};
    for (const RecordReport& r : report.records) {
        if (r.outcome != Outcome::Refused && r.outcome != Outcome::Skipped) {
            continue;
        }
        // A report without a message still gets a phrase, an empty one, so the entry is kept.
        const messages::Phrase why =
            r.message ? *r.message : messages::Phrase(messages::kAsItStands, {std::string()});
        // Only a real record number in a known inner file can be named by recordPhrase(); number
        // -1 falls through to the branches below.
        if (r.id.number >= 0 && isInnerFileId(r.id.file)) {
            phrases.refused.push_back(
                {messages::kRecordRefusedWhy, {recordPhrase(r.id, r.name), why}});
        } else if (!r.name.empty()) {
            // A row or line that named no record of the pack: named as it stands.
            phrases.refused.push_back(
                {messages::kRecordRefusedWhy,
                 {messages::Phrase(messages::kAsItStands, {encoding::toUtf8(r.name)}), why}});
        } else {
            phrases.refused.push_back(why);
        }
    }
    return phrases;
}

} // namespace velmo::records
