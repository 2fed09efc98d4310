// Every system call of a save made to fail, one at a time and from some point on: the save
// reports the error, and once the pack is opened again it holds the old record or the new one,
// byte for byte, with no file left behind and no descriptor leaked.
#include "OpenPack.h"
#include "PackError.h"
#include "PackFolder.h"
#include "PackTestSupport.h"
#include "Record.h"
#include "RecordEdit.h"
#include "Save.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>

namespace {

using namespace velmo::pack;

int openDescriptors() {
    int n = 0;
    DIR* d = ::opendir("/proc/self/fd");
    while (::readdir(d) != nullptr) {
        ++n;
    }
    ::closedir(d);
    return n;
}

std::vector<std::string> filesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            names.push_back(std::filesystem::relative(entry.path(), dir).string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Failure {
    int firstCall;   // the n-th system call fails ...
    bool persistent; // ... and every one after it too
    int error;
};

// What one save under a failure did.
struct Outcome {
    bool saved = false;
    bool warned = false;
    bool saidNothingWritten = false;   // the error said the pack was not changed
    bool saidRestoredNextTime = false; // ... or that the next open restores it
    std::string packRightAfter;        // before anything opens it again
};

class FaultInjection : public testsupport::PackFolderTest {
protected:
    // Runs one save of every edit with the failure. With `inStateFolder` the pack's folder
    // refuses new files (not counted as a failure), so the journal goes to the state folder.
    Outcome saveWith(const Failure& f, bool inStateFolder, int& callsMade) {
        testsupport::InterceptedCalls calls;
        int call = 0;
        calls.intercept = [&](const char* name, const char* path, int flags) {
            if (std::string(name) == "close") {
                return 0;
            }
            if (inStateFolder && std::string(name) == "open" && (flags & O_CREAT) != 0 &&
                std::filesystem::path(path).parent_path() == dir.path()) {
                return EACCES;
            }
            ++call;
            const bool fails = f.persistent ? call >= f.firstCall : call == f.firstCall;
            return fails ? f.error : 0;
        };
        PackOptions failing = options;
        failing.calls = &calls;
        Outcome outcome;
        try {
            OpenPack pack = OpenPack::open(packPath(), Access::ReadWrite, failing);
            const TransactionResult result = saveRecords(pack, edit.edits);
            EXPECT_TRUE(result.saved());
            outcome.saved = true;
            outcome.warned = !result.warnings.empty();
            try {
                pack.close();
            } catch (const PackError& e) {
                outcome.warned = true; // closing after the commit point: saved, with a warning
            }
        } catch (const PackError& e) {
            EXPECT_FALSE(std::string(e.what()).empty());
            const std::string message = e.what();
            outcome.saidNothingWritten = message.find("数据包没有改动") != std::string::npos;
            outcome.saidRestoredNextTime =
                message.find("下次打开数据包时会恢复") != std::string::npos;
        }
        callsMade = call;
        outcome.packRightAfter = testsupport::readWholeFile(packPath());
        return outcome;
    }

    testsupport::PackEdit edit;
};

// Every file left in the folders is a damaged journal kept aside (a failure that also stopped
// the save from removing its half-written journal); nothing else is left.
bool onlyDamagedJournalsLeft(const std::vector<std::string>& files) {
    return std::all_of(files.begin(), files.end(), [](const std::string& f) {
        return f == "game.pak" || f.find(".velmo-journal.damaged") != std::string::npos;
    });
}

TEST_F(FaultInjection, EveryFailingCallLeavesTheOldOrTheNewRecords) {
    int tried = 0;
    int saved = 0;
    int warned = 0;
    int rolledBackAtOnce = 0;
    int restoredAtNextOpen = 0;
    for (const auto& [records, inStateFolder] :
         {std::pair{1, false}, std::pair{3, false}, std::pair{3, true}}) {
        edit = testsupport::makePackEdit(packPath(), options, records);
        for (const int error : {EIO, ENOSPC, EACCES}) {
            for (const bool persistent : {false, true}) {
                for (int n = 1;; ++n) {
                    SCOPED_TRACE(testing::Message()
                                 << records << " records, journal in the "
                                 << (inStateFolder ? "state" : "pack's") << " folder, errno "
                                 << error << (persistent ? " from" : " at") << " call " << n);
                    std::filesystem::remove_all(state.path());
                    std::filesystem::create_directory(state.path());
                    std::filesystem::permissions(state.path(), std::filesystem::perms::owner_all);
                    for (const auto& f : std::filesystem::directory_iterator(dir.path())) {
                        std::filesystem::remove(f.path());
                    }
                    std::ofstream(packPath(), std::ios::binary) << edit.original;
                    const int descriptors = openDescriptors();
                    int calls = 0;
                    const Outcome outcome = saveWith({n, persistent, error}, inStateFolder, calls);
                    EXPECT_EQ(openDescriptors(), descriptors);
                    ++tried;

                    if (outcome.saved) {
                        ++saved;
                        warned += outcome.warned ? 1 : 0;
                        EXPECT_EQ(outcome.packRightAfter, edit.withNewRecords);
                    } else if (outcome.packRightAfter == edit.original) {
                        ++rolledBackAtOnce; // or never touched
                    } else {
                        ++restoredAtNextOpen;
                        EXPECT_TRUE(outcome.saidRestoredNextTime);
                        EXPECT_FALSE(outcome.saidNothingWritten);
                    }
                    // Open again as the editor would, with nothing failing.
                    OpenPack reopened = OpenPack::open(packPath(), Access::Read, options);
                    reopened.close();
                    const std::string now = testsupport::readWholeFile(packPath());
                    EXPECT_EQ(now, outcome.saved ? edit.withNewRecords : edit.original);
                    EXPECT_TRUE(onlyDamagedJournalsLeft(filesIn(dir.path())));
                    EXPECT_TRUE(onlyDamagedJournalsLeft(filesIn(state.path())));
                    if (n > calls) {
                        EXPECT_TRUE(outcome.saved); // the failure point lies past the last call
                        EXPECT_FALSE(outcome.warned);
                        break;
                    }
                }
            }
        }
    }
    RecordProperty("failure_points_tried", tried);
    std::cout << tried << " failure points tried: " << saved << " saved (" << warned
              << " with a warning), " << rolledBackAtOnce
              << " failed with the pack untouched or rolled back at once, " << restoredAtNextOpen
              << " failed and restored at the next open; 0 other\n";
    EXPECT_GT(rolledBackAtOnce, 30);
    EXPECT_GT(warned, 0);
}

} // namespace
