/*
 * Merges patches into records as key-by-key changes and reports, record by record, what came of
 * it. The central step is mergeBlock, which takes one block and one record text and gives either a
 * new text or a refusal. Planning, checking, resolving and combining patches are loops around it
 * that group blocks by record and hand the text left by one patch to the next. A merge that fails
 * comes back as a ModRefusal value, so a loop can go on to other records; a patch that cannot be
 * read is thrown instead. Because mergeBlock recognises a record by the hash of its BIG5 bytes,
 * every caller must pass bytes that match the text it passes.
 */
#include "Mods.h"

#include "CodePage.h"
#include "Files.h"
#include "Fitting.h"
#include "ModdingMessages.h"
#include "ModsMessages.h"
#include "PackRecords.h"

#include <algorithm>
#include <map>

namespace velmo::modding {
namespace {

using records::Outcome;
using records::RecordId;

// Texts are merged as UTF-16 but hashed as BIG5, so a text that has just been merged goes through
// here before the next block's oldSha256 is compared with it.
std::string big5Of(std::u16string_view text) {
    return encoding::encode(encoding::CodePage::Big5, text).bytes;
}

// A missing value is shown by a phrase of its own, so that a line that does not exist reads
// differently from one whose value is empty.
messages::Fact shownValue(const std::optional<std::u16string>& value) {
    return value ? messages::Fact(encoding::toUtf8(*value)) : messages::Fact(messages::kNoValue);
}

messages::PhraseList itemsList(const std::vector<std::u16string>& items) {
    messages::PhraseList list{{}, &messages::kColumnSeparator};
    for (const std::u16string& item : items) {
        list.items.push_back(messages::Phrase(messages::kAsItStands, {encoding::toUtf8(item)}));
    }
    return list;
}

messages::PhraseList conflictsList(const std::vector<MergeConflict>& conflicts) {
    messages::PhraseList list{{}, &messages::kItemSeparator};
    for (const MergeConflict& c : conflicts) {
        list.items.push_back(messages::Phrase(messages::kConflictItem,
                                              {encoding::toUtf8(c.item), shownValue(c.base),
                                               shownValue(c.current), shownValue(c.changed)}));
    }
    return list;
}

// The items `effect`'s block changed from its old to its new text.
std::vector<std::u16string> itemsOf(const PatchRecord& block) {
    // A version-1 block carries no old text, so there is nothing to compare with and it
    // contributes no items.
    if (!block.oldText) {
        return {};
    }
    return changedItems(*block.oldText, block.newText);
}

// The check every save makes of a text on its record (pack::checkText): what an install would
// refuse, a check and a merge refuse too.
std::optional<ModRefusal> saveRefusal(std::u16string_view text, std::int64_t recordLength) {
    if (auto refusal = pack::checkText(text, recordLength)) {
        return ModRefusal{ModRefusal::Reason::NotSaveable, {}, std::nullopt, std::move(refusal)};
    }
    return std::nullopt;
}

} // namespace

messages::Phrase conflictsPhrase(const std::vector<MergeConflict>& conflicts) {
    return {messages::kAsItStands, {conflictsList(conflicts)}};
}

// The refusal must carry the detail its reason calls for: fitRefusal for NotFitted and
// FitNotAsked, saveRefusal for NotSaveable. Both are dereferenced without a test, so code that
// builds a ModRefusal has to fill them.
messages::Phrase modRefusalPhrase(const ModRefusal& refusal) {
    switch (refusal.reason) {
    case ModRefusal::Reason::Conflict:
        return {messages::kModConflicts, {conflictsList(refusal.conflicts)}};
    case ModRefusal::Reason::NoOldText:
        return messages::Phrase(messages::kPatchLacksOldText);
    case ModRefusal::Reason::NotPatchText:
        return messages::Phrase(messages::kRecordNotPatchText);
    case ModRefusal::Reason::NotFitted:
    case ModRefusal::Reason::FitNotAsked:
        return {messages::kMergedTextNotFitted, {*refusal.fitRefusal}};
    case ModRefusal::Reason::NotSaveable:
        return records::refusalPhrase(*refusal.saveRefusal);
    }
    // The switch returns for each enumerator and has no default; this line only gives the function
    // a result for a value outside the enum.
    return {messages::kAsItStands, {std::string()}};
}

// Tries the cheapest proof first: the text is already there, then the record is exactly what the
// block was made against, and only then a three-way merge. On a refusal the text is left empty, so
// callers must look at refusal before using text. A filled conflicts list alone is no failure,
// since a preference may have settled it.
RecordMerge mergeBlock(const PatchRecord& block, std::u16string_view current,
                       std::string_view currentBytes, std::int64_t recordLength,
                       const ModOptions& options) {
    RecordMerge m;
    // This comes before the hash and old-text tests so that a block already applied succeeds even
    // when it is version 1 and its oldSha256 no longer matches. No items are listed, as nothing
    // changes.
    if (current == block.newText) {
        m.text = std::u16string(current);
        return m;
    }
    // With the record byte for byte what the block was made against, the new text can replace it
    // whole. This is also the only way a version-1 block can change a record, because the merge
    // below needs an old text.
    if (records::sha256Hex(currentBytes) == block.oldSha256) {
        m.text = block.newText;
        m.itemsSet = changedItems(current, block.newText);
    } else if (!block.oldText) {
        m.kind = MergeKind::Conflict;
        m.refusal = ModRefusal{ModRefusal::Reason::NoOldText, {}, std::nullopt, std::nullopt};
        return m;
    } else {
        MergeResult r = mergeChange(*block.oldText, current, block.newText, recordLength,
                                    options.fit, options.preference, options.filler);
        m.kind = r.kind;
        // Taken over before the kind is tested, so that conflicts settled by a preference still
        // reach the caller along with a usable text.
        m.conflicts = std::move(r.conflicts);
        m.itemsSet = std::move(r.itemsSet);
        if (r.kind == MergeKind::Conflict) {
            m.refusal =
                ModRefusal{ModRefusal::Reason::Conflict, m.conflicts, std::nullopt, std::nullopt};
            return m;
        }
        if (r.fitRefusal) {
            // unaskedFit tells the two fitting failures apart: when it holds a filler line the
            // reason is FitNotAsked and the line travels with the refusal, otherwise the reason is
            // NotFitted and the line stays empty.
            m.refusal = ModRefusal{r.unaskedFit ? ModRefusal::Reason::FitNotAsked
                                                : ModRefusal::Reason::NotFitted,
                                   {},
                                   std::move(r.fitRefusal),
                                   std::nullopt,
                                   r.unaskedFit.value_or(std::u16string())};
            return m;
        }
        m.text = std::move(r.text);
    }
    // Both the whole replacement and the merged text come through this test. Only the text is
    // cleared on a refusal; kind and itemsSet keep what the merge found, so kind may still say
    // Clean here.
    if ((m.refusal = saveRefusal(m.text, recordLength))) {
        m.text.clear();
    }
    return m;
}

ModPlan planMod(pack::Storage& pack, const std::vector<PatchRecord>& patch,
                const ModOptions& options) {
    records::PlanBuilder plan(pack);
    for (const PatchRecord& p : patch) {
        const auto r = plan.record(p.id, p.name);
        if (!r) {
            continue;
        }
        const std::optional<std::u16string> current = patchText(r->bytes);
        if (!current) {
            plan.report(*r, Outcome::Refused, messages::Phrase(messages::kRecordNotPatchText));
            continue;
        }
        RecordMerge m = mergeBlock(p, *current, r->bytes, r->place.length, options);
        // The refusal has to be tested first: a refused merge has an empty text, which would
        // otherwise be compared with the record and proposed as its new content.
        if (m.refusal) {
            plan.report(*r, Outcome::Refused, modRefusalPhrase(*m.refusal));
        } else if (m.text == *current) {
            plan.report(*r, Outcome::Unchanged, messages::Phrase(messages::kAlreadyPatched));
        } else {
            messages::Phrase what(m.kind == MergeKind::Merged ? messages::kMergedKeys
                                                              : messages::kSetKeys,
                                  {itemsList(m.itemsSet)});
            if (!m.conflicts.empty()) {
                // The keys it changes, then the conflicts a preference settled.
                what = messages::Phrase(
                    messages::kAsItStands,
                    {messages::PhraseList{{what, messages::Phrase(messages::kModConflicts,
                                                                  {conflictsList(m.conflicts)})},
                                          &messages::kItemSeparator}});
            }
            plan.propose(*r, std::move(m.text), std::nullopt, std::move(what));
        }
    }
    ModPlan mod{plan.take(), {}};
    // Built from the planned edits, not from the patch, so refused and unchanged records leave no
    // trace in it. A patch with one refused, one unchanged and one proposed record gives an effect
    // of a single block, whose old text is the whole record before the edit.
    for (const records::PlannedEdit& e : mod.plan.edits) {
        mod.effect.push_back(
            {e.id, e.name, records::sha256Hex(e.oldBytes), e.newText, patchText(e.oldBytes)});
    }
    return mod;
}

// The hash is that of the text the mod wrote. If the record still holds exactly that, mergeBlock
// puts the old text back whole; if something else has changed it since, the swapped texts let it
// take back only the mod's own items.
std::vector<PatchRecord> reversed(const std::vector<PatchRecord>& effect) {
    std::vector<PatchRecord> back;
    for (const PatchRecord& e : effect) {
        back.push_back({e.id, e.name, records::sha256Hex(big5Of(e.newText)),
                        e.oldText.value_or(std::u16string()), e.newText});
    }
    return back;
}

// Items keep the order in which they are first met; the same item set in two records is listed
// once.
std::vector<std::u16string> itemsSetBy(const std::vector<PatchRecord>& effect) {
    std::vector<std::u16string> items;
    for (const PatchRecord& e : effect) {
        for (std::u16string& item : itemsOf(e)) {
            if (std::find(items.begin(), items.end(), item) == items.end()) {
                items.push_back(std::move(item));
            }
        }
    }
    return items;
}

namespace {

// The records the patches touch, in the order they first touch them, and each one's blocks by
// patch.
struct Touched {
    RecordId id;
    // The first member is the patch's index in load order. The pointers lead into the caller's
    // patches, which must outlive this list and stay unmoved.
    std::vector<std::pair<std::size_t, const PatchRecord*>> blocks;
};

std::vector<Touched> touchedRecords(const std::vector<std::vector<PatchRecord>>& patches) {
    std::vector<Touched> touched;
    std::map<RecordId, std::size_t> at;
    for (std::size_t k = 0; k < patches.size(); ++k) {
        for (const PatchRecord& block : patches[k]) {
            // emplace offers the next free index but leaves an existing entry alone. With patch 0
            // touching A and B and patch 1 touching B and C, the second B offers 2, gets back 1,
            // and joins the first B's blocks; C then takes index 2.
            const auto [where, added] = at.emplace(block.id, touched.size());
            if (added) {
                touched.push_back({block.id, {}});
            }
            touched[where->second].blocks.emplace_back(k, &block);
        }
    }
    return touched;
}

} // namespace

namespace {

// One record of the pack checked against the blocks that touch it, in load order: each block
// merged into what the ones before it left.
class RecordCheck {
public:
    RecordCheck(pack::Storage& pack, const records::RecordLookup& lookup, const RecordId& id)
        : id_(id), entry_(lookup.find(id.file, id.number)) {
        // A record that is not in the pack leaves current_ empty, just as one whose bytes are no
        // patch text does, so check() refuses both in the same way.
        if (entry_) {
            bytes_ =
                pack.read(entry_->place.offset, static_cast<std::size_t>(entry_->place.length));
            current_ = patchText(bytes_);
        }
    }

    // Must be called in load order, since each success changes what the next block is merged into.
    // A refused block leaves the text as it was, and later blocks are still checked against the
    // last good one. Default options are used: no fit is requested and no preference settles a
    // conflict.
    [[nodiscard]] ModCheck check(const PatchRecord& block, std::size_t k) {
        ModCheck check{id_, entry_ ? entry_->name : block.name, k, MergeKind::Clean, {}, {}, false};
        if (!current_) {
            check.kind = MergeKind::Conflict;
            check.refusal = ModRefusal{ModRefusal::Reason::NotPatchText, {}, {}, {}};
            return check;
        }
        RecordMerge m = mergeBlock(block, *current_, bytes_, entry_->place.length, {});
        check.kind = m.kind;
        check.conflicts = std::move(m.conflicts);
        if (m.refusal) {
            check.kind = MergeKind::Conflict;
            // A conflict is already told by kind and conflicts, so refusal is kept for the other
            // reasons, as ModCheck promises.
            if (m.refusal->reason != ModRefusal::Reason::Conflict) {
                check.refusal = std::move(m.refusal);
            }
        } else {
            // Compared before the move below replaces current_; afterwards the two texts could no
            // longer be told apart.
            check.unchanged = m.text == *current_;
            current_ = std::move(m.text);
            // Kept in step with current_, so that a patch made on top of an earlier one finds its
            // oldSha256 here and replaces the text whole.
            bytes_ = big5Of(*current_);
        }
        return check;
    }

private:
    RecordId id_;
    std::optional<records::RecordLookup::Entry> entry_;
    std::string bytes_;
    std::optional<std::u16string> current_;
};

} // namespace

std::vector<ModCheck> checkMods(pack::Storage& pack,
                                const std::vector<std::vector<PatchRecord>>& patches) {
    std::vector<ModCheck> checks;
    const records::RecordLookup lookup(pack);
    for (const Touched& t : touchedRecords(patches)) {
        RecordCheck record(pack, lookup, t.id);
        for (const auto& [k, block] : t.blocks) {
            checks.push_back(record.check(*block, k));
        }
    }
    return checks;
}

std::vector<ModCheck> checkMods(pack::Storage& pack, const std::vector<PatchBytes>& patches,
                                PaddingAllowance& padding) {
    // A record's first block is checked as it is read (it is merged into the record as the pack
    // holds it); the blocks of a record touched again are read again once all are read.
    struct Place {
        std::size_t patch = 0;
        PatchBlockPlace place;
    };
    struct Checked {
        RecordId id;
        Place first;
        std::vector<Place> later;
        std::vector<ModCheck> checks;
    };
    std::vector<Checked> touched;
    std::map<RecordId, std::size_t> at;
    const records::RecordLookup lookup(pack);
    for (std::size_t k = 0; k < patches.size(); ++k) {
        try {
            forEachPatchBlock(patches[k], padding,
                              [&](PatchRecord&& block, const PatchBlockPlace& place) {
                                  RecordId id = std::move(block.id);
                                  // The index offered is the place the push_back below will fill,
                                  // so nothing may be added to touched in between.
                                  const auto [where, added] = at.emplace(id, touched.size());
                                  if (!added) {
                                      touched[where->second].later.push_back({k, place});
                                      return;
                                  }
                                  // Built while id still holds its value; the next line moves it
                                  // away.
                                  RecordCheck record(pack, lookup, id);
                                  touched.push_back({std::move(id), {k, place}, {}, {}});
                                  touched.back().checks.push_back(record.check(block, k));
                              });
        } catch (const ModdingError& e) {
            throw PatchReadError(k, e);
        }
    }
    std::vector<ModCheck> checks;
    checks.reserve(touched.size());
    // Runs only after every patch has been read through, so a malformed patch throws before any
    // result is handed over. The patches' bytes must stay available until here, because the places
    // point back into them.
    for (Checked& t : touched) {
        if (t.later.empty()) {
            checks.push_back(std::move(t.checks.front()));
            continue;
        }
        // Starts again from the pack's text and replays the first block ahead of the later ones,
        // since the text it left was not kept. Its earlier outcome is dropped in favour of the
        // replayed one, so it is not reported twice.
        RecordCheck record(pack, lookup, t.id);
        t.later.insert(t.later.begin(), t.first);
        for (const Place& p : t.later) {
            PatchRecord block;
            try {
                block = readPatchBlock(patches[p.patch], p.place);
            } catch (const ModdingError& e) {
                throw PatchReadError(p.patch, e);
            }
            checks.push_back(record.check(block, p.patch));
        }
    }
    return checks;
}

namespace {

// One record as the pack holds it now, the patches' blocks merged into it in load order (the
// later value winning a conflict): the text before and after, and the conflicting items.
struct SequentialMerge {
    std::optional<records::RecordLookup::Entry> entry;
    std::string bytes;
    std::optional<std::u16string> current;
    std::u16string merged;
    std::vector<std::u16string> contested;
    std::optional<ModCheck> refusal;
};

// Stops at the first refusal, leaving merged at the text before the refused block. Callers that
// want a text must test refusal; contested stays usable either way.
SequentialMerge mergeInOrder(pack::Storage& pack, const records::RecordLookup& lookup,
                             const Touched& t, std::optional<records::FitRequest> fit) {
    SequentialMerge s;
    s.entry = lookup.find(t.id.file, t.id.number);
    if (s.entry) {
        s.bytes = pack.read(s.entry->place.offset, static_cast<std::size_t>(s.entry->place.length));
        s.current = patchText(s.bytes);
    }
    if (!s.current) {
        // The record may have no entry here, so the name and patch index come from the first block
        // that touches it.
        const auto& [k, block] = t.blocks.front();
        s.refusal = ModCheck{t.id, block->name,
                             k,    MergeKind::Conflict,
                             {},   ModRefusal{ModRefusal::Reason::NotPatchText, {}, {}, {}}};
        return s;
    }
    s.merged = *s.current;
    // A later value of another length is fitted as asked, or else where the record keeps its
    // filler.
    if (!fit) {
        // Looked up once, in the pack's own text, so all blocks are fitted on the same key. When
        // there is none, fit stays empty.
        if (const auto key = fillerKey(*s.current)) {
            fit = records::FitRequest{*key, std::nullopt};
        }
    }
    for (const auto& [k, block] : t.blocks) {
        // The bytes are encoded anew from the running text; the hash of the pack's bytes would
        // describe the record before the earlier blocks.
        RecordMerge m = mergeBlock(*block, s.merged, big5Of(s.merged), s.entry->place.length,
                                   {fit, MergePreference::Change});
        // Gathered before the refusal is looked at, so a record whose merge then fails still
        // reports the items in dispute.
        for (const MergeConflict& c : m.conflicts) {
            if (std::find(s.contested.begin(), s.contested.end(), c.item) == s.contested.end()) {
                s.contested.push_back(c.item);
            }
        }
        if (m.refusal) {
            s.refusal = ModCheck{t.id, s.entry->name, k, MergeKind::Conflict, {}, m.refusal, false};
            return s;
        }
        s.merged = std::move(m.text);
    }
    return s;
}

} // namespace

std::vector<ContestedRecord>
contestedRecords(pack::Storage& pack, const std::vector<std::vector<PatchRecord>>& patches) {
    std::vector<ContestedRecord> contested;
    const records::RecordLookup lookup(pack);
    for (const Touched& t : touchedRecords(patches)) {
        const SequentialMerge s = mergeInOrder(pack, lookup, t, std::nullopt);
        // An item can be contested only after a block was merged, so past this point entry and
        // current are known to be set.
        if (s.contested.empty()) {
            continue;
        }
        ContestedRecord record{t.id, s.entry->name, {}};
        // The items each block changes (a version-1 block: from the record as it is now).
        std::vector<std::vector<std::u16string>> changedBy;
        for (const auto& [k, block] : t.blocks) {
            changedBy.push_back(
                changedItems(block->oldText ? *block->oldText : *s.current, block->newText));
        }
        for (const std::u16string& item : s.contested) {
            ContestedItem c{item, itemValue(*s.current, item), {}};
            for (std::size_t b = 0; b < t.blocks.size(); ++b) {
                const std::vector<std::u16string>& set = changedBy[b];
                // Each patch that changes the item is listed, not just the pair that clashed. If
                // patches 0 and 2 change it and patch 1 does not, patchValues holds entries for 0
                // and 2.
                if (std::find(set.begin(), set.end(), item) != set.end()) {
                    c.patchValues.push_back(
                        {t.blocks[b].first, itemValue(t.blocks[b].second->newText, item)});
                }
            }
            record.items.push_back(std::move(c));
        }
        contested.push_back(std::move(record));
    }
    return contested;
}

ResolvedPatch resolvePatches(pack::Storage& pack,
                             const std::vector<std::vector<PatchRecord>>& patches,
                             const ItemChoices& choices,
                             const std::optional<records::FitRequest>& fit) {
    ResolvedPatch resolved;
    const records::RecordLookup lookup(pack);
    for (const Touched& t : touchedRecords(patches)) {
        SequentialMerge s = mergeInOrder(pack, lookup, t, fit);
        if (s.refusal) {
            resolved.refusals.push_back(std::move(*s.refusal));
            continue;
        }
        // Applied after all blocks are merged, so a value chosen by hand overrides whatever the
        // load order gave.
        if (const auto chosen = choices.find(t.id); chosen != choices.end()) {
            MergeResult r = setItems(s.merged, chosen->second, s.entry->place.length, fit);
            if (r.refused()) {
                resolved.refusals.push_back(
                    {t.id,
                     s.entry->name,
                     t.blocks.back().first,
                     MergeKind::Conflict,
                     {},
                     ModRefusal{ModRefusal::Reason::NotFitted, {}, std::move(r.fitRefusal), {}}});
                continue;
            }
            s.merged = std::move(r.text);
        }
        // Merges and choices can end at the text the record already holds; such a record needs no
        // block. Otherwise the block carries the hash of the pack's bytes, which lets mergeBlock
        // take its text whole as long as the record has not changed.
        if (s.merged != *s.current) {
            resolved.patch.push_back({t.id, s.entry->name, records::sha256Hex(s.bytes),
                                      std::move(s.merged), std::move(s.current)});
        }
    }
    // All or nothing: one refused record empties the patch, so a partial result cannot be
    // installed by mistake.
    if (!resolved.refusals.empty()) {
        resolved.patch.clear();
    }
    return resolved;
}

// Works without a pack: the first block on a record stands in for the record's state, and later
// blocks are merged into its new text. Outcomes are appended to checks without clearing it.
std::optional<std::vector<PatchRecord>>
mergePatches(const std::vector<std::vector<PatchRecord>>& patches, MergePreference preference,
             std::vector<ModCheck>& checks) {
    std::vector<PatchRecord> merged;
    bool refused = false;
    for (const Touched& t : touchedRecords(patches)) {
        const PatchRecord& first = *t.blocks.front().second;
        // The record's length is its old text's (a version-1 block: its new text's); the first
        // patch's text must fit it as in an install onto the record it was made against.
        std::u16string current = first.newText;
        // If the first block's old text takes 40 bytes in BIG5, each later merge on that record is
        // held to 40 bytes too.
        const std::int64_t length = records::big5Length(first.oldText.value_or(first.newText));
        ModCheck firstCheck{t.id, first.name, t.blocks.front().first, MergeKind::Clean, {},
                            {},   false};
        if ((firstCheck.refusal = saveRefusal(current, length))) {
            refused = true;
            firstCheck.kind = MergeKind::Conflict;
        }
        checks.push_back(std::move(firstCheck));
        for (std::size_t b = 1; b < t.blocks.size(); ++b) {
            const auto& [k, block] = t.blocks[b];
            RecordMerge m =
                mergeBlock(*block, current, big5Of(current), length, {std::nullopt, preference});
            ModCheck check{t.id, first.name, k, m.kind, std::move(m.conflicts), {}, false};
            if (m.refusal) {
                // Only noted, not returned at once, so that checks ends up with the outcome of
                // every block in every patch.
                refused = true;
                check.kind = MergeKind::Conflict;
                if (m.refusal->reason != ModRefusal::Reason::Conflict) {
                    check.refusal = std::move(m.refusal);
                }
            } else {
                current = std::move(m.text);
            }
            checks.push_back(std::move(check));
        }
        // The old hash and old text are the first block's and only the new text is the merged one,
        // so the result applies to the same record state as the first patch did.
        merged.push_back({first.id, first.name, first.oldSha256, current, first.oldText});
    }
    if (refused) {
        return std::nullopt;
    }
    return merged;
}

} // namespace velmo::modding
