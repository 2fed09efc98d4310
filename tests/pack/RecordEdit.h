#pragma once

#include "OpenPack.h"
#include "PackTestSupport.h"
#include "Record.h"
#include "Save.h"
#include "Transaction.h"

#include <string>
#include <vector>

namespace testsupport {

// One record saved alone: the transaction's outcome for it.
struct SaveResult {
    std::optional<velmo::pack::SaveRefusal> refusal;
    bool changed = false;
    std::vector<std::string> warnings;
    [[nodiscard]] bool saved() const { return !refusal; }
    // The refusal as the user reads it.
    [[nodiscard]] std::string message() const {
        return refusal ? velmo::messages::text(velmo::records::refusalPhrase(*refusal))
                       : std::string();
    }
};

// The text's BIG5 bytes, as a plan carries them to the save.
inline std::string big5Bytes(std::u16string_view text) {
    return velmo::encoding::encode(velmo::encoding::CodePage::Big5, text).bytes;
}

// A text with characters BIG5 lacks is refused where it is encoded, as the records layer's plan
// refuses it, after the checks of the record itself (a save would refuse those first).
inline SaveResult saveRecord(velmo::pack::OpenPack& pack, const velmo::pack::RecordPlace& place,
                             std::u16string_view text, const velmo::pack::SaveHooks& hooks = {}) {
    if (!velmo::encoding::encode(velmo::encoding::CodePage::Big5, text).complete()) {
        // Bytes of the right length without U+0000: only the record's own checks can refuse.
        const velmo::pack::RecordEdit asLong{
            place,
            std::string(static_cast<std::size_t>(std::max<std::int64_t>(place.length, 0)), ' '),
            std::nullopt};
        std::optional<velmo::pack::SaveRefusal> refusal =
            velmo::pack::checkRecords(pack, std::span(&asLong, 1))[0].refusal;
        return {refusal ? std::move(refusal) : velmo::pack::encodeText(text, place.length).refusal,
                false,
                {}};
    }
    const velmo::pack::RecordEdit edit{place, big5Bytes(text), std::nullopt};
    velmo::pack::TransactionResult t = velmo::pack::saveRecords(pack, std::span(&edit, 1), hooks);
    std::vector<std::string> warnings;
    for (const velmo::messages::Phrase& warning : t.warnings) {
        warnings.push_back(velmo::messages::text(warning));
    }
    return {std::move(t.records[0].refusal), t.written, std::move(warnings)};
}

// A pack with records to change, the pack's bytes before and after, and the edits that make
// the change. One edit: item 3's name from 丈八蛇矛 to 丈八蛇鉾. Three edits: that, item 1's
// 青龍偃月刀 to 青龍偃月劍 (close by), and period 3's first general 劉備 to 劉邦 (far away).
struct PackEdit {
    velmo::fixture::FixturePack fixture;
    std::string original;
    std::string withNewRecords;
    std::vector<velmo::pack::RecordEdit> edits;
};

// The small pack (no directory: a save needs none).
inline velmo::fixture::FixtureOptions smallPack() {
    velmo::fixture::FixtureOptions small;
    small.withDirectory = false;
    small.firstFileOffset = 8192;
    small.packSizeWithoutDirectory = 400 * 1024;
    return small;
}

// The fixture pack written at `packPath`, its bytes before and after the same (no edits yet).
inline PackEdit writtenPackEdit(const std::filesystem::path& packPath,
                                const velmo::fixture::FixtureOptions& fixtureOptions) {
    PackEdit edit;
    edit.fixture = velmo::fixture::writeFixturePack(packPath, fixtureOptions);
    edit.original = readWholeFile(packPath);
    edit.withNewRecords = edit.original;
    return edit;
}

inline PackEdit makePackEdit(const std::filesystem::path& packPath,
                             const velmo::pack::PackOptions& options, int records = 1,
                             const velmo::fixture::FixtureOptions& fixtureOptions = smallPack()) {
    PackEdit edit = writtenPackEdit(packPath, fixtureOptions);
    velmo::pack::OpenPack pack =
        velmo::pack::OpenPack::open(packPath, velmo::pack::Access::Read, options);
    const auto change = [&](const std::vector<std::int64_t>& starts, std::size_t n,
                            const std::string& newRecord, const std::u16string& from,
                            const std::u16string& to) {
        const velmo::pack::RecordPlace place{starts[n], starts[n + 1] - starts[n]};
        edit.withNewRecords.replace(static_cast<std::size_t>(place.offset), newRecord.size(),
                                    newRecord);
        const velmo::pack::LoadedRecord loaded = velmo::pack::loadRecord(pack, place);
        std::u16string text = loaded.text;
        text.replace(text.find(from), from.size(), to);
        edit.edits.push_back({place, big5Bytes(text), loaded.bytes});
    };
    const auto& items = edit.fixture.itemStarts;
    change(items, 2, velmo::fixture::itemRecord(3, u"丈八蛇鉾", 0), u"蛇矛", u"蛇鉾");
    if (records > 1) {
        change(items, 0, velmo::fixture::itemRecord(1, u"青龍偃月劍", 0), u"偃月刀", u"偃月劍");
        change(edit.fixture.periodStarts[2], 0, velmo::fixture::periodRecord(1, u"劉邦", 0),
               u"劉備", u"劉邦");
    }
    return edit;
}

// A pack of `count` item records of 300 + `padding` bytes each, every one of them changed
// (OWNER=0 becomes OWNER=1): one transaction of `count` records whose journal holds about
// count x (300 + padding) bytes of old blocks.
inline PackEdit makeBulkPackEdit(const std::filesystem::path& packPath,
                                 const velmo::pack::PackOptions& options, std::size_t count,
                                 std::size_t padding = 0) {
    velmo::fixture::FixtureOptions fixtureOptions = smallPack();
    const auto names = velmo::fixture::FixtureOptions::defaultItemNames();
    fixtureOptions.itemNames.clear();
    for (std::size_t n = 0; n < count; ++n) {
        fixtureOptions.itemNames.push_back(names[n % names.size()]);
    }
    fixtureOptions.recordPadding = padding;
    fixtureOptions.packSizeWithoutDirectory =
        fixtureOptions.firstFileOffset +
        static_cast<std::int64_t>((count + 100) * (450 + padding)) + 1024 * 1024;
    PackEdit edit = writtenPackEdit(packPath, fixtureOptions);
    velmo::pack::OpenPack pack =
        velmo::pack::OpenPack::open(packPath, velmo::pack::Access::Read, options);
    const auto& starts = edit.fixture.itemStarts;
    for (std::size_t n = 0; n < count; ++n) {
        const velmo::pack::RecordPlace place{starts[n], starts[n + 1] - starts[n]};
        const auto at = static_cast<std::size_t>(place.offset);
        edit.withNewRecords.replace(edit.withNewRecords.find("OWNER=0", at), 7, "OWNER=1");
        const velmo::pack::LoadedRecord loaded = velmo::pack::loadRecord(pack, place);
        std::u16string text = loaded.text;
        text.replace(text.find(u"OWNER=0"), 7, u"OWNER=1");
        edit.edits.push_back({place, big5Bytes(text), loaded.bytes});
    }
    return edit;
}

// How packs came out after crashes: every record old, every record new, or anything else.
enum class Held { AllOld, AllNew, Other };

struct Tally {
    int allOld = 0;
    int allNew = 0;
    int other = 0;

    Held count(const PackEdit& edit, const std::filesystem::path& pack) {
        const std::string now = readWholeFile(pack);
        const Held held = now == edit.original         ? Held::AllOld
                          : now == edit.withNewRecords ? Held::AllNew
                                                       : Held::Other;
        ++(held == Held::AllOld ? allOld : held == Held::AllNew ? allNew : other);
        return held;
    }
    [[nodiscard]] std::string summary() const {
        return std::to_string(allOld) + " all old, " + std::to_string(allNew) + " all new, " +
               std::to_string(other) + " other";
    }
};

// A child process opens the pack at `path`, saves `edits` and is killed at `at`; its wait status.
inline int saveKilledAt(const std::filesystem::path& path, const velmo::pack::PackOptions& options,
                        const std::vector<velmo::pack::RecordEdit>& edits,
                        velmo::pack::SaveStep at) {
    return inChild([&] {
        velmo::pack::OpenPack pack =
            velmo::pack::OpenPack::open(path, velmo::pack::Access::ReadWrite, options);
        velmo::pack::SaveHooks hooks;
        hooks.onStep = [at](velmo::pack::SaveStep s) {
            if (s == at) {
                ::raise(SIGKILL);
            }
        };
        (void)velmo::pack::saveRecords(pack, edits, hooks);
    });
}

} // namespace testsupport
