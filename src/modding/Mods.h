#pragma once

#include "Merge.h"
#include "ModdingError.h"
#include "OpenPack.h"
#include "Patch.h"
#include "Save.h"
#include "Transaction.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmo::modding {

// Mods: patches merged key by key into the records as they are now (Merge.h), installed and
// uninstalled one transaction at a time and kept in the pack's registry (ModRegistry.h).

// Why one record of a patch cannot be merged; modRefusalPhrase says it.
struct ModRefusal {
    enum class Reason {
        Conflict,     // the items in `conflicts` differ from both the patch's old and new values
        NoOldText,    // a version-1 block, and the record is not what it was made against
        NotPatchText, // the record's bytes are not text a patch can carry
        NotFitted,    // the merged text cannot be fitted (`fitRefusal`)
        NotSaveable,  // a save would refuse the text on the record (`saveRefusal`: too long…)
        FitNotAsked,  // the merged text's length is wrong (`fitRefusal`) and fitting it on the
                      // filler line `fillerLine` was not asked (FillerFit::NotAsked)
    };
    Reason reason;
    std::vector<MergeConflict> conflicts;
    std::optional<messages::Phrase> fitRefusal;
    std::optional<pack::SaveRefusal> saveRefusal;
    std::u16string fillerLine = {};
};
[[nodiscard]] messages::Phrase modRefusalPhrase(const ModRefusal& refusal);
// "KEY was “a”, the record holds “b”, the mod sets “c”; …"
[[nodiscard]] messages::Phrase conflictsPhrase(const std::vector<MergeConflict>& conflicts);

struct ModOptions {
    std::optional<records::FitRequest> fit;
    MergePreference preference = MergePreference::None;
    FillerFit filler = FillerFit::Asked;
};

// One block of a patch merged into a record's text now (`current`, `currentBytes` its BIG5).
struct RecordMerge {
    MergeKind kind = MergeKind::Clean;
    std::u16string text; // the record's text after the merge
    std::vector<std::u16string> itemsSet;
    std::vector<MergeConflict> conflicts;
    std::optional<ModRefusal> refusal;
};
[[nodiscard]] RecordMerge mergeBlock(const PatchRecord& block, std::u16string_view current,
                                     std::string_view currentBytes, std::int64_t recordLength,
                                     const ModOptions& options);

// A mod's records planned for one records transaction, and what the plan writes: one block per
// planned edit, its old text the record's text before and its new text the text after.
struct ModPlan {
    records::Plan plan;
    std::vector<PatchRecord> effect;
};
[[nodiscard]] ModPlan planMod(pack::Storage& pack, const std::vector<PatchRecord>& patch,
                              const ModOptions& options);

// The blocks that take back what `effect` did: old and new texts swapped.
[[nodiscard]] std::vector<PatchRecord> reversed(const std::vector<PatchRecord>& effect);

// The items each block of `effect` set, all blocks together, without repeats.
[[nodiscard]] std::vector<std::u16string> itemsSetBy(const std::vector<PatchRecord>& effect);

// What `mods check` finds for one record and one patch, in load order.
struct ModCheck {
    records::RecordId id;
    std::u16string name;
    std::size_t patch = 0; // index of the patch
    MergeKind kind = MergeKind::Clean;
    std::vector<MergeConflict> conflicts;
    std::optional<ModRefusal> refusal; // refused for another reason than a conflict
    bool unchanged = false; // the record holds the patch's text already: nothing to write
};
// Every record any patch touches, in the order the patches first touch them, each patch's
// outcome on it in load order (each merged into what the patches before it left). Only reads.
[[nodiscard]] std::vector<ModCheck> checkMods(pack::Storage& pack,
                                              const std::vector<std::vector<PatchRecord>>& patches);

// A patch checkMods could not read: which one (its index in load order), and why.
class PatchReadError : public ModdingError {
public:
    PatchReadError(std::size_t patch, const ModdingError& error)
        : ModdingError(error.phrase()), patch(patch) {}
    std::size_t patch;
};
// The same for patches read block by block as they are checked (forEachPatchBlock), their zero
// bytes held to `padding`: one block is held at a time, beside the place of each record's
// blocks; a record that more than one block touches has its blocks read again. A
// PatchReadError for a patch that is not one, before any outcome is given.
[[nodiscard]] std::vector<ModCheck>
checkMods(pack::Storage& pack, const std::vector<PatchBytes>& patches, PaddingAllowance& padding);

// The patches as one version-2 patch, in load order; `preference` Current keeps the earlier
// patch's value, Change the later one's. `checks` gets each record's outcome per patch; when any
// is refused (and no preference settles it), nothing is returned.
[[nodiscard]] std::optional<std::vector<PatchRecord>>
mergePatches(const std::vector<std::vector<PatchRecord>>& patches, MergePreference preference,
             std::vector<ModCheck>& checks);

// A key (or other line) of a record on which the patches conflict: its value in the record now,
// and the value each patch that changes it sets (by the patch's index, in load order; none: the
// patch removes the line).
struct ContestedItem {
    struct PatchValue {
        std::size_t patch = 0;
        std::optional<std::u16string> value;
        friend bool operator==(const PatchValue&, const PatchValue&) = default;
    };
    std::u16string item;
    std::optional<std::u16string> packValue;
    std::vector<PatchValue> patchValues;
};
struct ContestedRecord {
    records::RecordId id;
    std::u16string name;
    std::vector<ContestedItem> items; // in the order the merge meets them
};
// The records on which the patches, merged in load order into the records as they are now (each
// patch into what the patches before it left, as the later patch's value wins), conflict, and
// their conflicting items. Only reads.
[[nodiscard]] std::vector<ContestedRecord>
contestedRecords(pack::Storage& pack, const std::vector<std::vector<PatchRecord>>& patches);

// The values chosen by hand for each record's conflicting items.
using ItemChoices = std::map<records::RecordId, std::vector<ItemValue>>;

struct ResolvedPatch {
    std::vector<PatchRecord> patch; // version 2, its old texts the records as they are now
    std::vector<ModCheck> refusals; // records it cannot hold; then `patch` is empty
};
// The patches merged in load order into the records as they are now, a conflict going to the
// later patch's value unless `choices` gives the item's value; then each record's chosen values
// set and the text fitted again (setItems). A text whose length changed is fitted on `fit`'s key,
// or else on the record's fillerKey. One block per record the result changes, made
// against the record as it is now, so that installing it (installMod) writes exactly the
// merged texts. Only reads.
[[nodiscard]] ResolvedPatch resolvePatches(pack::Storage& pack,
                                           const std::vector<std::vector<PatchRecord>>& patches,
                                           const ItemChoices& choices,
                                           const std::optional<records::FitRequest>& fit = {});

} // namespace velmo::modding
