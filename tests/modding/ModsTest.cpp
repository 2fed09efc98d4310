// Mods installed in a pack: merged key by key, uninstalled from anywhere in the stack, the
// registry always in agreement with the pack. What lands on disk is compared with texts made
// here independently (the original record with the expected keys set, fitted on REMARK).
#include "Mods.h"

#include "CodePage.h"
#include "Files.h"
#include "Fitting.h"
#include "History.h"
#include "ModRegistry.h"
#include "ModsMessages.h"
#include "PackRecords.h"
#include "PackWithOriginals.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

using namespace velmo;
using modding::PatchRecord;
using records::RecordId;

std::string big5(std::u16string_view text) {
    return encoding::encode(encoding::CodePage::Big5, text).bytes;
}

// One mod: for each record, the keys it sets.
using ModKeys = std::map<RecordId, std::map<std::u16string, std::u16string>>;

class Mods : public testsupport::PackWithOriginals {
protected:
    using Original = testsupport::OriginalRecord;

    void SetUp() override {
        writePack();
        original = innerBytes();
    }

    // The bytes of every inner file: where records live.
    std::string innerBytes() {
        std::string bytes;
        // The ranges come from the layout the fixture was written with and are joined in a fixed
        // order, so two snapshots can be compared as plain strings.
        for (const pack::FileRange& r :
             {fixture.layout.item, fixture.layout.periods[0], fixture.layout.periods[4]}) {
            bytes +=
                testsupport::readFileBytes(packPath(), r.offset, static_cast<std::size_t>(r.size));
        }
        return bytes;
    }

    // A version-2 patch made against the original pack.
    std::vector<PatchRecord> patchOf(const ModKeys& mod) {
        std::vector<PatchRecord> patch;
        for (const auto& [id, keys] : mod) {
            const Original& o = originals.at(id);
            patch.push_back({id, o.name, records::sha256Hex(o.bytes), expected(id, keys),
                             modding::patchText(o.bytes)});
        }
        return patch;
    }

    modding::ModChange install(const std::string& name, const ModKeys& mod,
                               const modding::ModOptions& options = {}) {
        const std::vector<PatchRecord> patch = patchOf(mod);
        pack::OpenPack pack = open(pack::Access::ReadWrite);
        return modding::installMod(pack, name, modding::writePatch(patch), patch, options, false);
    }
    modding::ModChange uninstall(const std::string& name) {
        pack::OpenPack pack = open(pack::Access::ReadWrite);
        return modding::uninstallMod(pack, name, {}, false);
    }
    std::vector<std::string> installed() {
        pack::OpenPack pack = open(pack::Access::Read);
        std::vector<std::string> names;
        const modding::ModRegistry registry = modding::ModRegistry::open(pack, pack::Access::Read);
        for (const auto& m : registry.mods()) {
            names.push_back(m.name);
        }
        return names;
    }

    std::string original;

    // A balance mod, a translation mod and a third one, over the same records, different keys.
    const ModKeys balance{{{"item", 1}, {{u"PRICE", u"9999"}}},
                          {{"item", 2}, {{u"PRICE", u"1"}}},
                          {{"period1", 0}, {{u"FORCE", u"99"}}}};
    const ModKeys translation{{{"item", 1}, {{u"NAME", u"Green Dragon Blade"}}},
                              {{"item", 3}, {{u"NAME", u"Serpent Spear"}}},
                              {{"period1", 0}, {{u"CITY", u"Luoyang"}}}};
    const ModKeys effects{{{"item", 2}, {{u"EFFECT", u"+5"}}},
                          {{"period1", 0}, {{u"WISDOM", u"1"}}},
                          {{"period1", 1}, {{u"LOYALTY", u"7"}}}};
};

TEST_F(Mods, InstallAThenBThenUninstallALeavesExactlyBsKeys) {
    ASSERT_TRUE(install("balance", balance).registered);
    ASSERT_TRUE(install("translation", translation).registered);
    EXPECT_EQ(installed(), (std::vector<std::string>{"balance", "translation"}));
    // Both mods' keys, in records that both touched too.
    EXPECT_EQ(recordBytes({"item", 1}),
              big5(expected({"item", 1}, {{u"PRICE", u"9999"}, {u"NAME", u"Green Dragon Blade"}})));

    const modding::ModChange removed = uninstall("balance");
    EXPECT_TRUE(removed.registered);
    EXPECT_EQ(installed(), std::vector<std::string>{"translation"});
    // Goes through all eight snapshots, so records that neither mod touched must still hold their
    // original bytes. Where the translation remains, the expected text is fitted afresh from the
    // original, so REMARK too must look as if `balance` had never been there.
    for (const auto& [id, o] : originals) {
        const auto keys = translation.find(id);
        EXPECT_EQ(recordBytes(id),
                  keys == translation.end() ? o.bytes : big5(expected(id, keys->second)))
            << records::toString(id);
    }
}

TEST_F(Mods, UninstallingEveryModInEveryOrderReturnsThePackByteForByte) {
    const std::string before = testsupport::readWholeFile(packPath());
    // next_permutation stops after the last ordering, so the names must start sorted for all 3! =
    // 6 orders to be tried. Only the order of removal varies; the mods are installed in the same
    // order each round.
    std::vector<std::string> order{"balance", "effects", "translation"};
    do {
        SCOPED_TRACE(order[0] + " " + order[1] + " " + order[2]);
        ASSERT_TRUE(install("balance", balance).registered);
        ASSERT_TRUE(install("translation", translation).registered);
        ASSERT_TRUE(install("effects", effects).registered);
        // Without this check, installs that changed nothing would let the comparison after the
        // uninstalls pass.
        EXPECT_NE(innerBytes(), original);
        for (const std::string& name : order) {
            const modding::ModChange change = uninstall(name);
            ASSERT_TRUE(change.registered);
            EXPECT_FALSE(change.report.anyRefused());
        }
        EXPECT_TRUE(installed().empty());
        // Checked each round, since the next round's installs start from this state. The whole
        // file, with whatever lies outside the records, is compared once after the last round.
        EXPECT_TRUE(innerBytes() == original);
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_TRUE(testsupport::readWholeFile(packPath()) == before);
}

TEST_F(Mods, AConflictWritesNothingUnlessAPreferenceSettlesIt) {
    ASSERT_TRUE(install("balance", balance).registered);
    const std::string afterBalance = innerBytes();
    const ModKeys rival{{{"item", 3}, {{u"PRICE", u"5"}}}, {{"item", 2}, {{u"PRICE", u"2"}}}};
    const modding::ModChange refused = install("rival", rival);
    EXPECT_FALSE(refused.registered);
    EXPECT_FALSE(refused.report.written);
    EXPECT_TRUE(innerBytes() == afterBalance);
    EXPECT_EQ(installed(), std::vector<std::string>{"balance"});
    // The conflict names the key and its three values.
    const auto conflict = std::find_if(
        refused.report.records.begin(), refused.report.records.end(),
        [](const records::RecordReport& r) { return r.outcome == records::Outcome::Refused; });
    ASSERT_NE(conflict, refused.report.records.end());
    EXPECT_EQ(conflict->id, (RecordId{"item", 2}));
    EXPECT_NE(velmo::messages::text(conflict->message).find("PRICE"), std::string::npos)
        << velmo::messages::text(conflict->message);
    EXPECT_NE(velmo::messages::text(conflict->message).find("“1”"), std::string::npos)
        << velmo::messages::text(conflict->message);
    EXPECT_NE(velmo::messages::text(conflict->message).find("“2”"), std::string::npos)
        << velmo::messages::text(conflict->message);

    modding::ModOptions prefer;
    prefer.preference = modding::MergePreference::Change;
    ASSERT_TRUE(install("rival", rival, prefer).registered);
    EXPECT_EQ(recordBytes({"item", 2}), big5(expected({"item", 2}, {{u"PRICE", u"2"}})));
}

TEST_F(Mods, AVersionOnePatchInstallsOnTheRecordsItWasMadeForAndSaysWhyNotElsewhere) {
    ASSERT_TRUE(install("translation", translation).registered);
    std::vector<PatchRecord> patch = patchOf(balance);
    for (PatchRecord& p : patch) {
        p.oldText.reset();
    }
    // Version 1 as a file says it: read back without old texts.
    std::string text = modding::writePatch(patch);
    text.replace(0, text.find('\n'), "velmo-patch 1");
    ASSERT_FALSE(modding::parsePatch(text)[0].oldText);
    pack::OpenPack pack = open(pack::Access::ReadWrite);
    const modding::ModChange change =
        modding::installMod(pack, "balance", text, modding::parsePatch(text), {}, false);
    EXPECT_FALSE(change.registered);
    const std::string why = messages::text(messages::kPatchLacksOldText);
    std::vector<RecordId> refused;
    for (const records::RecordReport& r : change.report.records) {
        if (velmo::messages::text(r.message) == why) {
            refused.push_back(r.id);
        }
    }
    // item 1 and period1 0 carry the translation; item 2 alone is as the patch expects.
    EXPECT_EQ(refused, (std::vector<RecordId>{{"item", 1}, {"period1", 0}}));
}

// Two patches that set the same key differently: the conflict is told with the pack's value and
// each patch's; a value chosen per key (one of theirs, or typed) makes one patch whose install
// writes the chosen value, the other keys of both, fitted on REMARK.
TEST_F(Mods, AValueChosenPerKeySettlesAConflictInOneMergedPatch) {
    // Against `balance` only PRICE of item 1 is contested, 9999 against 555. EFFECT of item 1 and
    // all of item 3 are set by this patch alone, so they need no choice.
    const ModKeys rival{{{"item", 1}, {{u"PRICE", u"555"}, {u"EFFECT", u"+1"}}},
                        {{"item", 3}, {{u"PRICE", u"5"}}}};
    const std::vector<std::vector<PatchRecord>> patches{patchOf(balance), patchOf(rival)};
    {
        pack::OpenPack pack = open(pack::Access::Read);
        const std::vector<modding::ContestedRecord> contested =
            modding::contestedRecords(pack, patches);
        ASSERT_EQ(contested.size(), 1u);
        EXPECT_EQ(contested[0].id, (RecordId{"item", 1}));
        ASSERT_EQ(contested[0].items.size(), 1u);
        const modding::ContestedItem& price = contested[0].items[0];
        EXPECT_EQ(price.item, u"PRICE");
        // No mod is installed at this point, so the pack's value is the one in the original
        // record.
        EXPECT_EQ(
            price.packValue,
            modding::itemValue(*modding::patchText(originals.at({"item", 1}).bytes), u"PRICE"));
        using Value = modding::ContestedItem::PatchValue;
        // Each value is paired with the index of its patch in `patches`: 0 is `balance`, 1 is
        // `rival`.
        EXPECT_EQ(price.patchValues,
                  (std::vector<Value>{{0, std::u16string(u"9999")}, {1, std::u16string(u"555")}}));
    }
    // The first two values are those of the patches; 1234567 is in neither and stands for a typed
    // one. It is also longer than both, so REMARK has to give up more room.
    for (const std::u16string chosen : {u"9999", u"555", u"1234567"}) {
        SCOPED_TRACE(encoding::toUtf8(chosen));
        modding::ResolvedPatch resolved;
        {
            pack::OpenPack pack = open(pack::Access::Read);
            resolved =
                modding::resolvePatches(pack, patches, {{{"item", 1}, {{u"PRICE", chosen}}}});
        }
        ASSERT_TRUE(resolved.refusals.empty());
        // The merged patch goes through its written form and back before the install, so this also
        // checks that a resolved patch survives being saved as a file.
        const std::string text = modding::writePatch(resolved.patch);
        pack::OpenPack pack = open(pack::Access::ReadWrite);
        ASSERT_TRUE(
            modding::installMod(pack, "together", text, modding::parsePatch(text), {}, false)
                .registered);
        // Closed before the file is read directly and before uninstall() opens the pack for
        // writing itself.
        pack.close();
        EXPECT_EQ(recordBytes({"item", 1}),
                  big5(expected({"item", 1}, {{u"PRICE", chosen}, {u"EFFECT", u"+1"}})));
        EXPECT_EQ(recordBytes({"item", 3}), big5(expected({"item", 3}, {{u"PRICE", u"5"}})));
        EXPECT_EQ(recordBytes({"item", 2}), big5(expected({"item", 2}, {{u"PRICE", u"1"}})));
        ASSERT_TRUE(uninstall("together").registered);
        EXPECT_TRUE(innerBytes() == original);
    }
}

// Killed at every step that makes something durable (each rename, flush and removal the pack,
// its journal and the registry make, through the system-call seam), the reopened pack and its
// registry agree: the records all old and no mod, or all new and the mod installed.
TEST_F(Mods, KilledAtEachStepOfAnInstallThePackAndTheRegistryAgree) {
    ASSERT_TRUE(install("translation", translation).registered);
    const std::string before = innerBytes();
    std::string after;
    {
        ASSERT_TRUE(install("balance", balance).registered);
        after = innerBytes();
        ASSERT_TRUE(uninstall("balance").registered);
        ASSERT_TRUE(innerBytes() == before);
    }
    int sawOld = 0;
    int sawNew = 0;
    for (int step = 1;; ++step) {
        SCOPED_TRACE(step);
        const int status = testsupport::inChild([&] {
            testsupport::InterceptedCalls calls;
            std::atomic<int> count = 0; // the history is entered on a thread of its own
            calls.intercept = [&](const char* call, const char*, int) {
                const std::string_view name(call);
                if ((name == "rename" || name == "fsync" || name == "unlink") && ++count == step) {
                    ::raise(SIGKILL);
                }
                return 0;
            };
            pack::PackOptions killing = options;
            killing.calls = &calls;
            const std::vector<PatchRecord> patch = patchOf(balance);
            pack::OpenPack pack =
                pack::OpenPack::open(packPath(), pack::Access::ReadWrite, killing);
            (void)modding::installMod(pack, "balance", modding::writePatch(patch), patch, {},
                                      false);
        });
        const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        ASSERT_TRUE(finished || testsupport::killed(status)) << status;
        {
            // Reading first: the registry as it will be, nothing changed on disk yet.
            pack::OpenPack pack = open(pack::Access::ReadWrite);
            const std::vector<modding::InstalledMod> read =
                modding::ModRegistry::open(pack, pack::Access::Read).mods();
            const std::vector<modding::InstalledMod> reconciled =
                modding::ModRegistry::open(pack, pack::Access::ReadWrite).mods();
            EXPECT_EQ(read, reconciled);
            const std::string now = innerBytes();
            const bool old = now == before;
            EXPECT_TRUE(old || now == after);
            EXPECT_EQ(reconciled.size(), old ? 1u : 2u);
            (old ? sawOld : sawNew) += 1;
            // Nothing is left that no index names: only the index and its mods' two files.
            std::vector<std::string> expectedFiles{"mods"};
            for (const modding::InstalledMod& m : reconciled) {
                expectedFiles.push_back(m.id + ".effect.vpatch");
                expectedFiles.push_back(m.id + ".vpatch");
            }
            std::sort(expectedFiles.begin(), expectedFiles.end());
            EXPECT_EQ(
                testsupport::namesIn(modding::ModRegistry::open(pack, pack::Access::Read).folder()),
                expectedFiles);
            // The history agrees: an install entry held for each installed mod, and only those.
            std::vector<std::string> held;
            for (const records::HistoryEntry& e : records::History::open(pack, false)->list()) {
                if (e.installedMod) {
                    held.insert(held.begin(), e.mod);
                }
            }
            std::vector<std::string> names;
            for (const modding::InstalledMod& m : reconciled) {
                names.push_back(m.name);
            }
            EXPECT_EQ(held, names);
        }
        if (installed().size() == 2) {
            ASSERT_TRUE(uninstall("balance").registered);
        }
        ASSERT_TRUE(innerBytes() == before);
        if (finished) {
            break;
        }
    }
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 1);
}

// The registry belongs to the pack file: a link made or removed, or a rename, after an install
// changes nothing; the state folder is made with its parents.
TEST_F(Mods, TheRegistryFollowsThePackFileWhateverItsNames) {
    const std::filesystem::path other = dir / "other.pak";
    const std::filesystem::path renamed = dir / "renamed.pak";
    struct Case {
        const char* what;
        std::function<void()> beforeInstall;
        std::function<void()> afterInstall;
        std::filesystem::path installedBy;
        std::filesystem::path listedBy;
    };
    const std::vector<Case> cases{
        {"a link made after the install", [] {},
         [&] { std::filesystem::create_hard_link(packPath(), other); }, packPath(), other},
        {"a link removed after the install",
         [&] { std::filesystem::create_hard_link(packPath(), other); },
         [&] {
             std::filesystem::remove(packPath());
             std::filesystem::rename(other, packPath());
         },
         other, packPath()},
        {"the pack renamed after the install", [] {},
         [&] { std::filesystem::rename(packPath(), renamed); }, packPath(), renamed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir freshState;
        // Its parents are missing too: they are made, the state folder itself mode 0700.
        options.stateDirectory = freshState / "local" / "state" / "velmo";
        fixture = fixture::writeFixturePack(packPath());
        c.beforeInstall();
        {
            const std::vector<PatchRecord> patch = patchOf(balance);
            pack::OpenPack pack =
                pack::OpenPack::open(c.installedBy, pack::Access::ReadWrite, options);
            ASSERT_TRUE(
                modding::installMod(pack, "balance", modding::writePatch(patch), patch, {}, false)
                    .registered);
        }
        EXPECT_EQ(std::filesystem::status(options.stateDirectory).permissions(),
                  std::filesystem::perms::owner_all);
        c.afterInstall();
        {
            pack::OpenPack pack =
                pack::OpenPack::open(c.listedBy, pack::Access::ReadWrite, options);
            const modding::ModRegistry registry =
                modding::ModRegistry::open(pack, pack::Access::Read);
            ASSERT_EQ(registry.mods().size(), 1u);
            EXPECT_EQ(registry.mods()[0].name, "balance");
            ASSERT_TRUE(modding::uninstallMod(pack, "balance", {}, false).registered);
        }
        std::filesystem::remove(other);
        if (std::filesystem::exists(renamed)) {
            std::filesystem::rename(renamed, packPath());
        }
        EXPECT_TRUE(innerBytes() == original);
    }
}

// A registry the current version wrote in one of the earlier places is read there and carried
// over into the pack's own folder by the next command that writes.
TEST_F(Mods, ARegistryKeptBesideThePackIsCarriedOver) {
    ASSERT_TRUE(install("balance", balance).registered);
    std::filesystem::path kept;
    {
        pack::OpenPack pack = open(pack::Access::Read);
        kept = modding::ModRegistry::open(pack, pack::Access::Read).folder();
    }
    const std::filesystem::path beside = dir / "game.pak.velmo-mods";
    std::filesystem::rename(kept, beside);
    EXPECT_EQ(installed(), std::vector<std::string>{"balance"});
    ASSERT_TRUE(install("translation", translation).registered);
    EXPECT_FALSE(std::filesystem::exists(beside));
    EXPECT_TRUE(std::filesystem::is_directory(kept));
    EXPECT_EQ(installed(), (std::vector<std::string>{"balance", "translation"}));
    ASSERT_TRUE(uninstall("balance").registered);
    ASSERT_TRUE(uninstall("translation").registered);
    EXPECT_TRUE(innerBytes() == original);
}

} // namespace

// A mod that renames a record with trailing ASCII punctuation ("倚天劍+", "…!", "…...") sets a
// value like any other: installed over another mod's change of the same record, or under it, it
// writes its name; check and merge say the same; uninstalled in either order, each mod takes
// back exactly its own keys, and with every mod gone the pack is the original. Beside them a
// plain rename, and a change of the filler's own character. Every record is compared with the
// original text with the keys set and fitted on REMARK (the fixture's expected()).
TEST_F(Mods, ARenameEndingInPunctuationIsAChangeInEveryOrder) {
    const RecordId id{"item", 3};
    const ModKeys other{{id, {{u"PRICE", u"99999"}}}};
    const std::u16string stars(150, u'*');
    const std::vector<std::map<std::u16string, std::u16string>> renames{
        {{u"NAME", u"倚天劍+"}},  {{u"NAME", u"倚天劍!"}},   {{u"NAME", u"倚天劍."}},
        {{u"NAME", u"倚天劍)"}},  {{u"NAME", u"倚天劍..."}}, {{u"NAME", u"倚天劍++"}},
        {{u"NAME", u"倚天神劍"}}, {{u"REMARK", stars}},
    };
    const auto keysOf = [](const ModKeys& mod) {
        return mod.begin()->second;
    };
    for (const auto& keys : renames) {
        const ModKeys rename{{id, keys}};
        SCOPED_TRACE(encoding::toUtf8(keys.begin()->second.substr(0, 8)));
        auto both = keysOf(other);
        both.insert(keys.begin(), keys.end());
        const std::string expectedBoth = big5(expected(id, both));
        {
            pack::OpenPack pack = open(pack::Access::Read);
            const auto checks = modding::checkMods(pack, {patchOf(other), patchOf(rename)});
            ASSERT_EQ(checks.size(), 2u);
            EXPECT_EQ(checks[0].kind, modding::MergeKind::Clean);
            EXPECT_EQ(checks[1].kind, modding::MergeKind::Merged);
            EXPECT_FALSE(checks[1].refusal);
        }
        for (const bool otherFirst : {true, false}) {
            std::vector<modding::ModCheck> checks;
            const auto merged = otherFirst
                                    ? modding::mergePatches({patchOf(other), patchOf(rename)},
                                                            modding::MergePreference::None, checks)
                                    : modding::mergePatches({patchOf(rename), patchOf(other)},
                                                            modding::MergePreference::None, checks);
            ASSERT_TRUE(merged);
            ASSERT_EQ(merged->size(), 1u);
            EXPECT_EQ(big5(merged->front().newText), expectedBoth);
        }
        for (const bool otherFirst : {true, false}) {
            for (const bool renameOutFirst : {true, false}) {
                SCOPED_TRACE(std::string(otherFirst ? "other first" : "rename first") +
                             (renameOutFirst ? ", rename out first" : ", other out first"));
                const std::vector<std::pair<std::string, const ModKeys*>> in =
                    otherFirst
                        ? std::vector<std::pair<std::string, const ModKeys*>>{{"other", &other},
                                                                              {"rename", &rename}}
                        : std::vector<std::pair<std::string, const ModKeys*>>{{"rename", &rename},
                                                                              {"other", &other}};
                for (const auto& [name, mod] : in) {
                    const modding::ModChange change = install(name, *mod);
                    ASSERT_TRUE(change.registered);
                    EXPECT_EQ(change.report.count(records::Outcome::Saved), 1u);
                }
                EXPECT_EQ(recordBytes(id), expectedBoth);
                const std::string first = renameOutFirst ? "rename" : "other";
                ASSERT_TRUE(uninstall(first).registered);
                EXPECT_EQ(recordBytes(id),
                          big5(expected(id, renameOutFirst ? keysOf(other) : keys)));
                ASSERT_TRUE(uninstall(renameOutFirst ? "other" : "rename").registered);
                EXPECT_TRUE(installed().empty());
                EXPECT_TRUE(innerBytes() == original);
            }
        }
    }
}

namespace {

// A mod's name must be valid UTF-8: one that is not is refused with that reason, in either
// language, showing U+FFFD for its stray bytes and never the bytes themselves; nothing is
// written or registered. The other rules keep their reason.
TEST_F(Mods, ANameThatIsNotUtf8IsRefusedWithTheReason) {
    struct Case {
        std::string name;
        const messages::Message* reason; // none: the name is taken
    };
    const Case cases[] = {
        {"\xFF\xFE", &messages::kModNameNotUtf8},
        {"mod\xC3", &messages::kModNameNotUtf8},      // cut in the middle of a character
        {"\xC0\xAF", &messages::kModNameNotUtf8},     // an overlong "/"
        {"\xED\xA0\x80", &messages::kModNameNotUtf8}, // a UTF-16 surrogate
        {".hidden", &messages::kBadModName},
        {"a/b", &messages::kBadModName},
        {"青龍 balance", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(modding::isModName(c.name), c.reason == nullptr);
        const auto refusal = modding::modNameRefusal(c.name);
        ASSERT_EQ(refusal.has_value(), c.reason != nullptr);
        if (!refusal) {
            ASSERT_TRUE(install(c.name, balance).registered);
            EXPECT_EQ(installed(), std::vector<std::string>{c.name});
            ASSERT_TRUE(uninstall(c.name).registered);
            continue;
        }
        EXPECT_TRUE(refusal->is(*c.reason));
        try {
            (void)install(c.name, balance);
            ADD_FAILURE() << "installed";
        } catch (const messages::PhraseError& e) {
            EXPECT_TRUE(e.phrase().is(*c.reason));
            for (const auto language : {messages::Language::Chinese, messages::Language::English}) {
                const std::string said = messages::text(e.phrase(), language);
                EXPECT_EQ(encoding::toUtf8(encoding::fromUtf8(said)), said) << said;
                if (c.reason == &messages::kModNameNotUtf8) {
                    EXPECT_NE(said.find("UTF-8"), std::string::npos) << said;
                    EXPECT_NE(said.find("\xEF\xBF\xBD"), std::string::npos) << said; // U+FFFD
                }
            }
        }
        EXPECT_TRUE(installed().empty());
        EXPECT_TRUE(innerBytes() == original);
    }
}

} // namespace

namespace {

// The same mod installed a second time, under another name, would write nothing: it is refused
// with that reason and not registered (a registered mod with no record would be taken back by
// nothing and lose its records to the first one's uninstall); the pack and the registry stay as
// the first install left them. Checked first, it is refused the same way.
TEST_F(Mods, TheSameModUnderASecondNameIsRefusedAndNotRegistered) {
    ASSERT_TRUE(install("balance", balance).registered);
    const std::string afterFirst = innerBytes();
    const std::vector<PatchRecord> patch = patchOf(balance);
    for (const bool checkOnly : {true, false}) {
        SCOPED_TRACE(checkOnly);
        pack::OpenPack pack = open(checkOnly ? pack::Access::Read : pack::Access::ReadWrite);
        try {
            (void)modding::installMod(pack, "balance again", modding::writePatch(patch), patch, {},
                                      checkOnly);
            ADD_FAILURE() << "installed";
        } catch (const messages::PhraseError& e) {
            EXPECT_TRUE(e.phrase().is(messages::kModChangesNothing));
            EXPECT_NE(messages::text(e.phrase(), messages::Language::English)
                          .find("The mod “balance again” was not installed"),
                      std::string::npos);
        }
    }
    EXPECT_EQ(installed(), std::vector<std::string>{"balance"});
    EXPECT_TRUE(innerBytes() == afterFirst);
    ASSERT_TRUE(uninstall("balance").registered);
    EXPECT_TRUE(innerBytes() == original);
    EXPECT_TRUE(installed().empty());
}

} // namespace
