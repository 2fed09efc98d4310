// A patch applied as velmo-pack apply does it (planned and saved under one lock, one transaction),
// killed at each step of the save: the reopened pack holds every record old or every record new.
// The kill happens at the saveRecords level, in a child process: killing the program itself at an
// exact step is not possible from outside without a hook in the product.
#include "OpenPack.h"
#include "Patch.h"
#include "Plans.h"
#include "RecordEdit.h"

#include <gtest/gtest.h>

namespace {

using namespace velmo;
using pack::SaveStep;

TEST(ApplyCrash, KilledAtEachStepOfAMultiRecordApplyEveryRecordIsOldOrEveryRecordIsNew) {
    testsupport::TempDir dir;
    testsupport::TempDir state;
    pack::PackOptions options;
    options.stateDirectory = state.path();
    const std::filesystem::path packPath = dir / "game.pak";
    const std::filesystem::path modifiedPath = dir / "modified.pak";
    // Three records of two inner files, far apart, with a directory so that the patch can name
    // them.
    const testsupport::PackEdit edit =
        testsupport::makePackEdit(packPath, options, 3, fixture::FixtureOptions{});
    { std::ofstream(modifiedPath, std::ios::binary) << edit.withNewRecords; }
    std::vector<modding::PatchRecord> patch;
    {
        pack::OpenPack original = pack::OpenPack::open(packPath, pack::Access::Read, options);
        pack::OpenPack modified = pack::OpenPack::open(modifiedPath, pack::Access::Read, options);
        patch = modding::diffPacks(original, modified);
    }
    ASSERT_EQ(patch.size(), 3u);

    testsupport::Tally tally;
    for (const SaveStep at :
         {SaveStep::JournalWritten, SaveStep::PackPartlyWritten, SaveStep::PackWritten,
          SaveStep::JournalRemoved, SaveStep::Committed}) {
        SCOPED_TRACE(static_cast<int>(at));
        { std::ofstream(packPath, std::ios::binary) << edit.original; }
        const int status = testsupport::inChild([&] {
            pack::OpenPack pack = pack::OpenPack::open(packPath, pack::Access::ReadWrite, options);
            const records::Plan plan = modding::planFromPatch(pack, patch);
            if (plan.edits.size() != 3) {
                throw std::logic_error("the patch should plan three edits");
            }
            pack::SaveHooks hooks;
            hooks.onStep = [at](SaveStep s) {
                if (s == at) {
                    ::raise(SIGKILL);
                }
            };
            (void)records::commit(pack, plan, {records::HistoryWhat::Apply, "test"},
                                  records::WriteMode::AllOrNothing, hooks);
        });
        ASSERT_TRUE(testsupport::killed(status)) << status;
        (void)pack::OpenPack::open(packPath, pack::Access::Read, options); // recovers
        const testsupport::Held held = tally.count(edit, packPath);
        EXPECT_NE(held, testsupport::Held::Other);
        // Killed before the commit point the save is undone; after it, it stands.
        EXPECT_EQ(held, at == SaveStep::JournalRemoved || at == SaveStep::Committed
                            ? testsupport::Held::AllNew
                            : testsupport::Held::AllOld);
    }
    EXPECT_EQ(tally.other, 0) << tally.summary();
}

} // namespace
