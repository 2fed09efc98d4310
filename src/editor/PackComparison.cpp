/*
 * Compares the session's pack with an original, giving marks with the original's bytes, a set of
 * ids or patch text, and plans the changes of a patch file. Comparisons nest two readPack calls:
 * the outer one opens the original by its path, the inner one, with an empty path, the session's
 * own pack. Both are needed at once, so the work happens in the inner callback and the results
 * leave through captured locals.
 */
#include "PackComparison.h"

#include "EditorFiles.h"
#include "Patch.h"
#include "Plans.h"

#include <algorithm>

namespace velmo::editor {

ShownComparison changedRecordsShown(EditingSession& session, const QString& original,
                                    const std::vector<ShownRecords>& more) {
    // The session's indexes are looked at where they are.
    std::vector<std::pair<std::string, const pack::RecordIndex*>> shown{
        {records::itemRecord(0).file, &session.itemIndex()}};
    if (session.period() > 0) {
        shown.emplace_back(records::periodFileId(session.period()), &session.periodIndex());
    }
    for (const ShownRecords& file : more) {
        // The first entry for a file wins, so the session's own indexes take precedence over those
        // in `more`, and no file is compared twice.
        if (std::ranges::none_of(shown, [&](const auto& s) { return s.first == file.file; })) {
            shown.emplace_back(file.file, file.places);
        }
    }
    const std::vector<records::InnerFile> files = records::innerFiles(session.layout());
    ShownComparison comparison;
    session.readPack(original, [&](pack::Storage& originalPack) {
        session.readPack({}, [&](pack::Storage& thisPack) {
            for (const auto& [id, index] : shown) {
                const std::optional<records::InnerFile> file = records::innerFileNamed(files, id);
                // A file the layout doesn't have is skipped without being marked as compared, so
                // toRestore won't take its records for unchanged ones.
                if (!file) {
                    continue;
                }
                for (const std::size_t n :
                     modding::differingRecordsIn(originalPack, thisPack, *file, *index)) {
                    const records::RecordId record{id, static_cast<int>(n)};
                    comparison.changed.insert(record);
                    // The bytes are copied while the original is open, at the place given by the
                    // same index the comparison used.
                    comparison.originals.remember(originalPack, record, index->place(n));
                }
                // Marked even when no record differed: that is how toRestore knows it may leave
                // this file's other records out.
                comparison.originals.compared(id);
            }
        });
    });
    return comparison;
}

// Gathers ids alone, from whatever differing records the two packs report, with no list of shown
// files and no bytes kept for a restore.
std::set<records::RecordId> changedRecordsAgainst(EditingSession& session,
                                                  const QString& original) {
    std::set<records::RecordId> changed;
    session.readPack(original, [&](pack::Storage& originalPack) {
        session.readPack({}, [&](pack::Storage& thisPack) {
            modding::forEachDifferingRecord(
                originalPack, thisPack,
                [&](const modding::DifferingRecord& record) { changed.insert(record.id); });
        });
    });
    return changed;
}

records::Plan planPatchFile(EditingSession& session, const QString& path) {
    // The patch is read and parsed before the pack is opened; `text` owns the bytes that the view
    // passed to parsePatch points into.
    const QByteArray text = readWholeFile(path);
    const std::vector<modding::PatchRecord> patch = modding::parsePatch(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    records::Plan plan;
    session.readPack({}, [&](pack::Storage& pack) { plan = modding::planFromPatch(pack, patch); });
    return plan;
}

PatchText patchAgainst(EditingSession& session, const QString& original) {
    PatchText patch;
    session.readPack(original, [&](pack::Storage& originalPack) {
        session.readPack({}, [&](pack::Storage& thisPack) {
            const std::vector<modding::PatchRecord> changed =
                modding::diffPacks(originalPack, thisPack);
            // The count is kept beside the text, so a caller can see that nothing differs without
            // parsing the patch.
            patch.records = changed.size();
            patch.text = modding::writePatch(changed);
        });
    });
    return patch;
}

} // namespace velmo::editor
