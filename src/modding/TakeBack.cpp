// Taking back entries of the pack's history.
//
// 1. A record that still holds the bytes an entry wrote gets its bytes before, exactly.
// 2. A record changed since gets the key-level three-way merge of mods (Mods.h, mergeBlock) with
//    the entry's change reversed: the keys the entry changed go back where the record still
//    holds the entry's value, later changes of other keys stay; a key changed since by anyone
//    else is a conflict, refused by name unless a preference settles it. A merged text whose
//    length no longer fits is fitted on the record's filler line when asked (FillerFit::Asked),
//    refused otherwise, unless the entry itself changed that line: its fill goes back with it.
// 3. Several entries (going back to a mark) are taken back newest first, each over what the
//    ones after it left, all in memory: the pack sees one transaction, refused whole when any
//    record is.
#include "TakeBack.h"

#include "CodePage.h"
#include "Files.h"
#include "HistoryMessages.h"
#include "ModRegistry.h"
#include "ModdingError.h"
#include "ModdingMessages.h"
#include "Mods.h"
#include "ModsMessages.h"

#include <algorithm>
#include <map>

namespace velmo::modding {
namespace {

messages::Fact shownValue(const std::optional<std::u16string>& value) {
    return value ? messages::Fact(encoding::toUtf8(*value)) : messages::Fact(messages::kNoValue);
}

// Why a record cannot be taken back: keys changed since, by name, a length that needs --fit, or
// the merge's other reasons.
messages::Phrase refusalOf(const ModRefusal& refusal) {
    if (refusal.reason == ModRefusal::Reason::FitNotAsked) {
        return messages::Phrase(messages::kTakeBackNeedsFit,
                                {encoding::toUtf8(refusal.fillerLine)});
    }
    if (refusal.reason != ModRefusal::Reason::Conflict) {
        return modRefusalPhrase(refusal);
    }
    messages::PhraseList list{{}, &messages::kItemSeparator};
    for (const MergeConflict& c : refusal.conflicts) {
        list.items.push_back(messages::Phrase(messages::kChangedSinceItem,
                                              {encoding::toUtf8(c.item), shownValue(c.base),
                                               shownValue(c.current), shownValue(c.changed)}));
    }
    return messages::Phrase(messages::kChangedSinceEntry, {std::move(list)});
}

std::string big5Of(std::u16string_view text) {
    return encoding::encode(encoding::CodePage::Big5, text).bytes;
}

// A record on its way back: its text and bytes after the entries taken back so far.
struct Going {
    records::CurrentRecord now;
    std::u16string text;
    std::string bytes;
    std::vector<std::u16string> keys; // the keys taken back, without repeats
    std::optional<messages::Phrase> refusal;
};

} // namespace

std::optional<PatchRecord> blockOf(const records::HistoryRecord& record) {
    const std::optional<std::u16string> before = patchText(record.before);
    const std::optional<std::u16string> after = patchText(record.after);
    if (!before || !after) {
        return std::nullopt;
    }
    return PatchRecord{record.id, record.name, records::sha256Hex(record.before), *after, *before};
}

std::vector<KeyChange> keyChanges(const records::HistoryRecord& record) {
    std::vector<KeyChange> changes;
    const std::optional<PatchRecord> block = blockOf(record);
    if (!block) {
        return changes;
    }
    // Every item of either text, as the merge knows them (Merge.h), compared exactly: a change of
    // filler alone is listed too.
    std::vector<std::u16string> items;
    for (const std::u16string_view text :
         {std::u16string_view(*block->oldText), std::u16string_view(block->newText)}) {
        std::size_t keyless = 0;
        std::vector<std::u16string> keys;
        for (std::size_t at = 0; at <= text.size();) {
            std::size_t end = text.find(u"\r\n", at);
            end = end == std::u16string_view::npos ? text.size() : end;
            const std::u16string_view line = text.substr(at, end - at);
            const std::size_t eq = line.find(u'=');
            std::u16string item;
            if (eq != 0 && eq != std::u16string_view::npos &&
                std::find(keys.begin(), keys.end(), line.substr(0, eq)) == keys.end()) {
                item = std::u16string(line.substr(0, eq));
                keys.push_back(item);
            } else {
                item = u"#" + encoding::fromUtf8(std::to_string(++keyless));
            }
            if (std::find(items.begin(), items.end(), item) == items.end()) {
                items.push_back(std::move(item));
            }
            at = end + 2;
        }
    }
    for (const std::u16string& item : items) {
        std::optional<std::u16string> before = itemValue(*block->oldText, item);
        std::optional<std::u16string> after = itemValue(block->newText, item);
        if (before != after) {
            changes.push_back({item, std::move(before), std::move(after)});
        }
    }
    return changes;
}

records::Plan planTakeBack(pack::Storage& pack,
                           const std::vector<std::vector<records::HistoryRecord>>& entries,
                           const TakeBackOptions& options) {
    records::PlanBuilder plan(pack);
    std::vector<records::RecordId> order;
    std::map<records::RecordId, Going> going;
    std::vector<std::pair<records::RecordId, std::u16string>> missing;
    for (const std::vector<records::HistoryRecord>& entry : entries) {
        for (const records::HistoryRecord& r : entry) {
            auto at = going.find(r.id);
            if (at == going.end()) {
                std::optional<records::CurrentRecord> now = plan.peek(r.id);
                if (!now) {
                    if (std::none_of(missing.begin(), missing.end(),
                                     [&](const auto& m) { return m.first == r.id; })) {
                        missing.emplace_back(r.id, r.name);
                    }
                    continue;
                }
                order.push_back(r.id);
                Going g{*now, patchText(now->bytes).value_or(std::u16string()), now->bytes, {}, {}};
                if (!patchText(now->bytes)) {
                    g.refusal = messages::Phrase(messages::kRecordNotPatchText);
                }
                at = going.emplace(r.id, std::move(g)).first;
            }
            Going& g = at->second;
            if (g.refusal) {
                continue;
            }
            if (g.bytes == r.after) { // note 1
                const std::optional<std::u16string> before = patchText(r.before);
                if (!before) {
                    g.refusal = messages::Phrase(messages::kRecordNotPatchText);
                    continue;
                }
                for (KeyChange& k : keyChanges(r)) {
                    if (std::find(g.keys.begin(), g.keys.end(), k.key) == g.keys.end()) {
                        g.keys.push_back(std::move(k.key));
                    }
                }
                g.text = *before;
                g.bytes = r.before;
                continue;
            }
            const std::optional<PatchRecord> forward = blockOf(r);
            if (!forward) {
                g.refusal = messages::Phrase(messages::kRecordNotPatchText);
                continue;
            }
            ModOptions merge;
            merge.preference = options.preference;
            merge.filler = options.fit ? FillerFit::Asked : FillerFit::NotAsked;
            RecordMerge m = mergeBlock(reversed({*forward}).front(), g.text, g.bytes,
                                       g.now.place.length, merge); // note 2
            if (m.refusal) {
                g.refusal = refusalOf(*m.refusal);
                continue;
            }
            for (std::u16string& key : m.itemsSet) {
                if (std::find(g.keys.begin(), g.keys.end(), key) == g.keys.end()) {
                    g.keys.push_back(std::move(key));
                }
            }
            g.text = std::move(m.text);
            g.bytes = big5Of(g.text);
        }
    }
    for (const auto& [id, name] : missing) {
        (void)plan.record(id, name); // reported refused: the pack has no such record now
    }
    for (const records::RecordId& id : order) {
        Going& g = going.at(id);
        if (g.refusal) {
            plan.report(g.now, records::Outcome::Refused, std::move(g.refusal));
            continue;
        }
        messages::PhraseList keys{{}, &messages::kColumnSeparator};
        for (const std::u16string& k : g.keys) {
            keys.items.push_back(messages::Phrase(messages::kAsItStands, {encoding::toUtf8(k)}));
        }
        plan.propose(g.now, std::move(g.text), std::nullopt,
                     messages::Phrase(messages::kTakenBackKeys, {std::move(keys)}));
    }
    return plan.take();
}

namespace {

// A mod's install or uninstall is taken back by the mods commands, which keep the list true.
void requireNoModChange(const records::HistoryEntry& e) {
    if (e.what == records::HistoryWhat::ModsInstall && e.installedMod) {
        throw ModdingError(
            messages::Phrase(messages::kEntryIsInstalledMod, {std::to_string(e.id), e.mod}));
    }
    if (e.what == records::HistoryWhat::ModsInstall ||
        e.what == records::HistoryWhat::ModsUninstall) {
        throw ModdingError(
            messages::Phrase(messages::kEntryIsModChange, {std::to_string(e.id), e.mod}));
    }
}

records::TransactionReport carryOut(pack::OpenPack& pack, const records::Plan& plan,
                                    const records::HistoryNote& note, bool checkOnly) {
    return checkOnly ? records::check(pack, plan) : records::commit(pack, plan, note);
}

} // namespace

records::TransactionReport takeBackEntry(pack::OpenPack& pack, records::History& history,
                                         std::int64_t id, const TakeBackOptions& options,
                                         bool checkOnly) {
    const std::optional<records::HistoryEntry> e = history.entry(id);
    if (!e) {
        throw ModdingError(messages::Phrase(messages::kNoSuchEntry, {std::to_string(id)}));
    }
    if (e->records.empty()) {
        throw ModdingError(messages::Phrase(messages::kEntryHasNoRecords, {std::to_string(id)}));
    }
    if (e->what == records::HistoryWhat::ModsInstall && e->installedMod) {
        // The mod is uninstalled: its install taken back key by key as `mods uninstall` does,
        // the mods list with it (an entry mods-uninstall).
        ModOptions mod;
        mod.preference = options.preference;
        return uninstallMod(pack, e->mod, mod, checkOnly).report;
    }
    requireNoModChange(*e);
    const records::Plan plan = planTakeBack(pack, {history.records(id)}, options);
    return carryOut(pack, plan,
                    {records::HistoryWhat::Revert, "#" + std::to_string(id) + " " + e->label},
                    checkOnly);
}

records::TransactionReport goBackTo(pack::OpenPack& pack, records::History& history,
                                    const std::string& mark, const TakeBackOptions& options,
                                    bool checkOnly) {
    const std::optional<records::HistoryEntry> m = history.mark(mark);
    if (!m) {
        throw ModdingError(messages::Phrase(messages::kNoSuchMark, {mark}));
    }
    std::vector<std::vector<records::HistoryRecord>> entries;
    for (const records::HistoryEntry& e : history.list()) {
        if (e.id <= m->id) {
            break;
        }
        if (!e.records.empty()) {
            requireNoModChange(e);
            entries.push_back(history.records(e.id));
        }
    }
    if (entries.empty()) {
        throw ModdingError(messages::Phrase(messages::kNothingAfterMark, {mark}));
    }
    const records::Plan plan = planTakeBack(pack, entries, options);
    return carryOut(pack, plan, {records::HistoryWhat::Back, mark}, checkOnly);
}

} // namespace velmo::modding
