// The mods window on a fixture pack: mods installed (by the button and by a drop) and
// uninstalled land on disk as the registry and the records say; two patches setting one key
// differently show a conflict, other keys of one record merge; a value chosen per key makes a
// merged patch whose install writes that value. Expected record texts are made here: the
// original record with the keys set, fitted on REMARK.
#include "CodePage.h"
#include "EditingSession.h"
#include "Files.h"
#include "Fitting.h"
#include "ModRegistry.h"
#include "ModsDialog.h"
#include "OriginalRecords.h"
#include "PackRecords.h"
#include "PackTestSupport.h"
#include "Patch.h"
#include "ScriptedPrompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QUrl>
#include <fstream>
#include <map>
#include <memory>

using namespace velmo;
using records::RecordId;
using Answer = ui::Prompts::Answer;

namespace {

using Keys = std::map<std::u16string, std::u16string>;
using ModKeys = std::map<RecordId, Keys>;

// Takes the path's bytes as UTF-8, which is what fromStdString expects.
QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// The expected texts are built in UTF-16, while the pack holds bytes; this brings them to the form
// that recordBytes returns.
std::string big5(std::u16string_view text) {
    return encoding::encode(encoding::CodePage::Big5, text).bytes;
}

// The name a patch file is installed under, as the window and `mods install` give it.
std::string modNameOf(const QString& path) {
    // Cuts at the last dot only: "balance.vpatch" gives "balance", and "a.b.vpatch" would give
    // "a.b".
    return QFileInfo(path).completeBaseName().toStdString();
}

using Original = testsupport::OriginalRecord;

} // namespace

// Tests the window against the file on disk. writePatch makes the input, the script answers the
// window's prompts and records them, and registered and recordBytes then read the pack itself, so
// a window that shows the right thing but writes the wrong one is caught. expected builds the
// right bytes from the originals that init reads before any mod is installed.
class ModsWindowTest : public QObject {
    Q_OBJECT

private:
    // Held by pointer so that init can put a new folder in place of the last test's.
    std::unique_ptr<testsupport::TempDir> dir;
    // Separate from the pack's folder and handed over through options, which is why each opening
    // of the pack in these tests passes the same options.
    std::unique_ptr<testsupport::TempDir> state;
    pack::PackOptions options;
    // Declared after the folders, so at the end it is destroyed before they are.
    std::unique_ptr<editor::EditingSession> session;
    ScriptedPrompts script;
    // The records as the fixture pack had them. Both the patches and the expected bytes start from
    // these, so they must not be read again after an install.
    std::map<RecordId, Original> originals;

    // The three mods are chosen by how they overlap. balance and translation share item 1 and
    // period1 0 but no key, so both can be installed; balance and rival share PRICE of item 1 with
    // different values, so they conflict there.
    const ModKeys balance{{{"item", 1}, {{u"PRICE", u"9999"}}},
                          {{"item", 2}, {{u"PRICE", u"1"}}},
                          {{"period1", 0}, {{u"FORCE", u"99"}}}};
    const ModKeys translation{{{"item", 1}, {{u"NAME", u"Green Dragon Blade"}}},
                              {{"item", 3}, {{u"NAME", u"Serpent Spear"}}},
                              {{"period1", 0}, {{u"CITY", u"Luoyang"}}}};
    // The same key of item 1 as balance, another value; another key of period1 0.
    const ModKeys rival{{{"item", 1}, {{u"PRICE", u"555"}}},
                        {{"period1", 0}, {{u"CITY", u"Xuchang"}}}};

    std::filesystem::path packPath() const { return *dir / "game.pak"; }

    // The original record with `keys` set, fitted on REMARK.
    std::u16string expected(const RecordId& id, const Keys& keys) {
        // at() throws for a record the fixture pack lacks, so a mistyped id shows up at once.
        const Original& o = originals.at(id);
        std::u16string text = *modding::patchText(o.bytes);
        for (const auto& [key, value] : keys) {
            // Steps over the line break, the key and the equals sign: for PRICE that is 2 + 5 + 1
            // = 8 characters past the match. The leading line break keeps a key from matching the
            // tail of a longer one. The key must exist and must not stand in the first line, as
            // nothing checks for a failed search.
            const std::size_t begin = text.find(u"\r\n" + key + u"=") + 2 + key.size() + 1;
            // Replaces up to the next line break. For a value at the very end of the text the
            // search gives npos, and replace then stops at the end.
            text.replace(begin, text.find(u"\r\n", begin) - begin, value);
        }
        // A new value changes the length, but the record has to fill its old place in the pack.
        // 9999 for a shorter price, for instance, is made up for in REMARK.
        return records::fitKey(text, u"REMARK", o.place.length).text;
    }
    std::string recordBytes(const RecordId& id) {
        // Reads the file again at each call, so it shows what was written and not what the session
        // or the window holds.
        return testsupport::bytesNow(packPath(), originals.at(id));
    }
    // A version-2 patch made against the original pack, written as `name`.
    QString writePatch(const char* name, const ModKeys& mod) {
        std::vector<modding::PatchRecord> patch;
        for (const auto& [id, keys] : mod) {
            const Original& o = originals.at(id);
            // A patch record carries the hash of the original bytes and both whole texts, new and
            // original. The keys a mod changes are not listed anywhere; they come out as the
            // difference between the two texts.
            patch.push_back({id, o.name, records::sha256Hex(o.bytes), expected(id, keys),
                             modding::patchText(o.bytes)});
        }
        // Binary mode leaves the line breaks as they are. The stream is a temporary, so the file
        // is flushed and closed at the end of this statement, before anyone gets its path.
        std::ofstream(*dir / name, std::ios::binary) << modding::writePatch(patch);
        return qpath(*dir / name);
    }
    // What `mods list` reads: the registry's mods, in order.
    std::vector<std::string> registered() {
        // Opened anew for each call and closed on return, so that the pack is free for the
        // window's next write.
        pack::OpenPack pack = pack::OpenPack::open(packPath(), pack::Access::Read, options);
        std::vector<std::string> names;
        const modding::ModRegistry registry = modding::ModRegistry::open(pack, pack::Access::Read);
        for (const auto& m : registry.mods()) {
            names.push_back(m.name);
        }
        return names;
    }
    static QStringList column(const QTableWidget* table, int c) {
        QStringList cells;
        for (int row = 0; row < table->rowCount(); ++row) {
            // Every cell of the column needs an item; item() returns null for one that was never
            // set.
            cells.append(table->item(row, c)->text());
        }
        return cells;
    }
    // The messages the window showed, for a failure's report.
    QString messagesShown() const {
        QStringList texts;
        for (const auto& m : script.messages) {
            texts.append(m.text);
        }
        return texts.join(u'\n');
    }
    // Finds a widget by its object name, so renaming one in the dialog breaks these tests. A
    // missing one ends the whole run through qFatal, because QVERIFY leaves with a bare return and
    // cannot be used in a function that returns a value.
    template <class T> static T* child(QWidget* window, const char* name) {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) {
            qFatal("no %s", name);
        }
        return found;
    }

private slots:
    // Runs before each test function, and is also called by hand where one test needs several new
    // packs. The order matters: options need the state folder, the originals need the pack
    // written, and the session opens the finished file.
    void init() {
        dir = std::make_unique<testsupport::TempDir>();
        state = std::make_unique<testsupport::TempDir>();
        options = {};
        options.stateDirectory = state->path();
        // Drops answers left over and prompts recorded by the test before, so that the tests can
        // count questions from zero.
        script = ScriptedPrompts{};
        (void)fixture::writeFixturePack(packPath());
        pack::OpenPack pack = pack::OpenPack::open(packPath(), pack::Access::Read, options);
        originals = testsupport::readOriginals(pack);
        session = std::make_unique<editor::EditingSession>(options);
        // If this fails, Qt Test skips the test function itself.
        QVERIFY(session->openPack(qpath(packPath())));
    }

    void installingAndUninstallingThroughTheWindowLandOnDisk() {
        const QString balancePatch = writePatch("balance.vpatch", balance);
        const QString translationPatch = writePatch("translation.vpatch", translation);
        // The editor holds item 1, which both mods write: it is loaded again after each.
        session->loadItem(1);
        // The session and the originals must mean the same place in the pack, or the byte
        // comparisons further down would be about different records.
        QCOMPARE(session->record()->place.offset, originals.at({"item", 1}).place.offset);
        dialogs::ModsDialog window(*session, script);
        int reloaded = 0;
        // reloadedHeld counts as 0 or 1, so the sum is the number of writes after which the held
        // record was loaded again.
        connect(&window, &dialogs::ModsDialog::packWritten, this,
                [&](const editor::WritesOutcome& outcome) { reloaded += outcome.reloadedHeld; });
        int settled = 0;
        bool allow = false;
        // The window calls this before it writes and goes on only if it returns true. allow is
        // captured by reference, so setting it later changes the answer without a new callback.
        window.setSettleEditor([&] {
            ++settled;
            return allow;
        });
        auto* list = child<QTableWidget>(&window, "installedList");

        // Cancelled when the editor is settled: nothing is written.
        const std::string before = testsupport::readWholeFile(packPath());
        // Answers the file dialog, so the refusal comes from the settle callback and not from a
        // cancelled choice of file.
        script.openAnswers = {balancePatch};
        QTest::mouseClick(child<QPushButton>(&window, "installButton"), Qt::LeftButton);
        QCOMPARE(settled, 1);
        QVERIFY(testsupport::readWholeFile(packPath()) == before);
        QCOMPARE(list->rowCount(), 0);

        allow = true;
        script.openAnswers = {balancePatch};
        QTest::mouseClick(child<QPushButton>(&window, "installButton"), Qt::LeftButton);
        // The second by a drop on the window.
        QMimeData data;
        // The events keep a pointer to the data, so it has to outlive both of them.
        data.setUrls({QUrl::fromLocalFile(translationPatch)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        // Sent first and checked, because in a real drag a window that does not accept the enter
        // event gets no drop. sendEvent delivers directly, so the result can be read on the next
        // line.
        QApplication::sendEvent(&window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        script.questionAnswers = {Answer::Yes};
        QApplication::sendEvent(&window, &drop);
        QVERIFY2(script.messages.isEmpty(), qPrintable(messagesShown()));
        // The drop asked first, naming the mod and the three records it writes.
        QCOMPARE(script.questions.size(), 1);
        for (const QString& named : {QStringLiteral("安装模组“translation”"),
                                     QStringLiteral("这 3 条记录"), QStringLiteral("物品 1 "),
                                     QStringLiteral("物品 3 "), QStringLiteral("黄巾之乱 0 ")}) {
            QVERIFY2(script.questions[0].text.contains(named),
                     qPrintable(script.questions[0].text));
        }

        // The order is that of installing, which the row numbers used further down rely on.
        QCOMPARE(registered(), (std::vector<std::string>{"balance", "translation"}));
        QCOMPARE(column(list, 0), (QStringList{"balance", "translation"}));
        QCOMPARE(column(list, 1), (QStringList{"3", "3"}));
        QCOMPARE(column(list, 2), (QStringList{"PRICE,FORCE", "NAME,CITY"}));
        // balance set PRICE and translation NAME, in two installs with a fit after each. The bytes
        // must equal those of setting both keys at once and fitting once, so the filler taken or
        // given by the first install leaves no trace.
        QCOMPARE(
            recordBytes({"item", 1}),
            big5(expected({"item", 1}, {{u"PRICE", u"9999"}, {u"NAME", u"Green Dragon Blade"}})));
        // Both installs wrote item 1; the cancelled one added nothing.
        QCOMPARE(reloaded, 2);
        QCOMPARE(session->record()->bytes, recordBytes({"item", 1}));

        // Row 0 is balance, the mod installed first.
        list->setCurrentCell(0, 0);
        script.questionAnswers = {Answer::Yes};
        QTest::mouseClick(child<QPushButton>(&window, "uninstallButton"), Qt::LeftButton);
        QCOMPARE(script.questions.size(), 2);
        QVERIFY2(script.questions[1].text.contains(QStringLiteral("卸载模组“balance”")) &&
                     script.questions[1].text.contains(QStringLiteral("这 3 条记录")),
                 qPrintable(script.questions[1].text));
        QCOMPARE(registered(), std::vector<std::string>{"translation"});
        QCOMPARE(column(list, 0), QStringList{"translation"});
        // Goes through every record of the fixture, not just those of the mods. Those in
        // translation must hold its keys and nothing of balance, so period1 0 keeps CITY but loses
        // FORCE; the others, item 2 among them, must be back to their original bytes.
        for (const auto& [id, o] : originals) {
            const auto keys = translation.find(id);
            QVERIFY2(recordBytes(id) ==
                         (keys == translation.end() ? o.bytes : big5(expected(id, keys->second))),
                     records::toString(id).c_str());
        }
        // Cancelled install, install, drop and uninstall: each asked to settle the editor once.
        QCOMPARE(settled, 4);
        // The uninstall is the third write that touched item 1.
        QCOMPARE(reloaded, 3);
        QCOMPARE(session->record()->bytes, recordBytes({"item", 1}));
    }

    // A patch dropped on the window, and an uninstall, are written only once the user agrees:
    // No leaves the pack byte for byte as it was, and the registry too.
    void aDropOrAnUninstallAnsweredNoWritesNothing() {
        const QString balancePatch = writePatch("balance.vpatch", balance);
        dialogs::ModsDialog window(*session, script);
        // Taken after the window is made, so that a later difference can come only from the drop.
        const std::string before = testsupport::readWholeFile(packPath());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(balancePatch)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        script.questionAnswers = {Answer::No};
        QApplication::sendEvent(&window, &drop);
        QCOMPARE(script.questions.size(), 1);
        // Checks the answers offered and their order, not only that a question was asked.
        QCOMPARE(script.questions[0].answers, (QList<Answer>{Answer::Yes, Answer::No}));
        QVERIFY(testsupport::readWholeFile(packPath()) == before);
        QCOMPARE(registered(), std::vector<std::string>{});

        // The button asks nothing, so the uninstall below brings the second question and not the
        // third.
        script.openAnswers = {balancePatch};
        QTest::mouseClick(child<QPushButton>(&window, "installButton"), Qt::LeftButton);
        QCOMPARE(registered(), std::vector<std::string>{"balance"});
        const std::string installed = testsupport::readWholeFile(packPath());
        // Makes sure the install changed the file; otherwise the comparison after the refused
        // uninstall would prove little.
        QVERIFY(installed != before);
        auto* list = child<QTableWidget>(&window, "installedList");
        list->setCurrentCell(0, 0);
        script.questionAnswers = {Answer::No};
        QTest::mouseClick(child<QPushButton>(&window, "uninstallButton"), Qt::LeftButton);
        QCOMPARE(script.questions.size(), 2);
        QVERIFY(testsupport::readWholeFile(packPath()) == installed);
        QCOMPARE(registered(), std::vector<std::string>{"balance"});
        QCOMPARE(column(list, 0), QStringList{"balance"});
        QVERIFY2(script.messages.isEmpty(), qPrintable(messagesShown()));
    }

    void theConflictsViewTellsConflictAndMergedApart() {
        dialogs::ModsDialog window(*session, script);
        // The order of adding fixes the columns: balance becomes patch 0 and rival patch 1.
        window.addPatch(writePatch("balance.vpatch", balance));
        window.addPatch(writePatch("rival.vpatch", rival));
        const dialogs::ModConflictsModel& model = window.conflicts();
        // Finds the row by record, so the test does not depend on how the model sorts. It gives -1
        // for a record not listed, which the loop checks before using the row.
        const auto rowOf = [&](const RecordId& id) {
            for (int row = 0; row < model.rowCount(); ++row) {
                if (model.recordAt(row) == id) {
                    return row;
                }
            }
            return -1;
        };
        struct Case {
            RecordId id;
            int patch;
            QString shown;
        };
        // Each patch is judged against those before it. On item 1 balance comes first and has no
        // conflict, while rival's 555 meets 9999. On period1 0 rival sets CITY beside balance's
        // FORCE, which merges. rival leaves item 2 alone, so its cell there is empty.
        const Case cases[] = {{{"item", 1}, 0, "无冲突"},
                              {{"item", 1}, 1, "冲突"},
                              {{"period1", 0}, 0, "无冲突"},
                              {{"period1", 0}, 1, "合并"},
                              {{"item", 2}, 1, ""}};
        for (const Case& c : cases) {
            const int row = rowOf(c.id);
            QVERIFY(row >= 0);
            const QModelIndex cell =
                model.index(row, dialogs::ModConflictsModel::kFirstPatchColumn + c.patch);
            QCOMPARE(cell.data().toString(), c.shown);
            const QString described = cell.data(Qt::AccessibleDescriptionRole).toString();
            // A cell without text still needs words for a screen reader.
            QVERIFY2(described.contains(c.shown.isEmpty() ? QString("不涉及") : c.shown),
                     qPrintable(described));
            // Colour goes with the text: a cell has a background exactly when the patch touches
            // the record.
            QCOMPARE(cell.data(Qt::BackgroundRole).isValid(), !c.shown.isEmpty());
        }
        const QString conflict =
            model.index(rowOf({"item", 1}), dialogs::ModConflictsModel::kFirstPatchColumn + 1)
                .data(Qt::AccessibleDescriptionRole)
                .toString();
        // The description has to name the key and both values, so the user can decide without
        // opening the patches.
        QVERIFY2(conflict.contains("PRICE") && conflict.contains("“9999”") &&
                     conflict.contains("“555”"),
                 qPrintable(conflict));
        // rival sets nothing else in item 1, so there is nothing to report as merged.
        QVERIFY(!conflict.contains("合并"));
    }

    void aValueChosenPerKeyMakesAMergedPatchThatSetsIt() {
        dialogs::ModsDialog window(*session, script);
        window.addPatch(writePatch("balance.vpatch", balance));
        window.addPatch(writePatch("rival.vpatch", rival));
        auto* table = child<QTableView>(&window, "conflictsTable");
        int row = 0;
        // Has no bound, so it relies on item 1 being in the model, which holds once the two
        // patches disagree on it.
        while (window.conflicts().recordAt(row) != RecordId{"item", 1}) {
            ++row;
        }
        // Selecting the record is what fills the values table and makes the choice box, so both
        // are looked up afterwards.
        table->setCurrentIndex(window.conflicts().index(row, 0));
        auto* values = child<QTableWidget>(&window, "valuesTable");
        // One row, since PRICE is the only key the patches dispute. After the key come the pack's
        // value and then one column per patch, in the order they were added.
        QCOMPARE(column(values, 0), QStringList{"PRICE"});
        const Original& o = originals.at({"item", 1});
        const auto packPrice = modding::itemValue(*modding::patchText(o.bytes), u"PRICE");
        QCOMPARE(column(values, 1), QStringList{QString::fromStdU16String(*packPrice)});
        QCOMPARE(column(values, 2), QStringList{"9999"});
        QCOMPARE(column(values, 3), QStringList{"555"});

        auto* choice = child<QComboBox>(&window, "choice_PRICE");
        QCOMPARE(choice->currentText(), QString("555")); // the later patch's, unless chosen
        QVERIFY(!choice->accessibleName().isEmpty());
        // Typed, not one of theirs: longer, so REMARK gives up filler.
        choice->setCurrentText("12345678");
        // Must be set before the click, as the window asks for the file name while handling it.
        script.saveAnswers = {qpath(*dir / "together.vpatch")};
        QTest::mouseClick(child<QPushButton>(&window, "saveMergedButton"), Qt::LeftButton);
        QVERIFY2(script.messages.isEmpty(), qPrintable(messagesShown()));
        const std::string text = testsupport::readWholeFile(*dir / "together.vpatch");
        {
            // The window has only saved the merged patch, so the test installs it itself. The
            // block closes the pack before recordBytes reads the file. No fit on REMARK is named
            // here, unlike in aRefusedUninstallOffersTheWaysOut.
            pack::OpenPack pack =
                pack::OpenPack::open(packPath(), pack::Access::ReadWrite, options);
            QVERIFY(
                modding::installMod(pack, "together", text, modding::parsePatch(text), {}, false)
                    .registered);
        }
        // The three records cover the three cases: a disputed key takes the typed value, item 2
        // keeps what balance alone sets, and period1 0 gets the separate keys of both patches.
        QCOMPARE(recordBytes({"item", 1}), big5(expected({"item", 1}, {{u"PRICE", u"12345678"}})));
        QCOMPARE(recordBytes({"item", 2}), big5(expected({"item", 2}, {{u"PRICE", u"1"}})));
        QCOMPARE(recordBytes({"period1", 0}),
                 big5(expected({"period1", 0}, {{u"FORCE", u"99"}, {u"CITY", u"Xuchang"}})));
        // The box says whose the value in it is.
        QCOMPARE(child<QLabel>(&window, "whose_PRICE")->text(), QString("（自己输入的值）"));
        // The label goes by the value itself and not by how it got there: 9999 entered as text
        // counts as the value of balance.vpatch.
        choice->setCurrentText("9999");
        QCOMPARE(child<QLabel>(&window, "whose_PRICE")->text(),
                 QString("（“balance.vpatch”的值）"));
        choice->setCurrentText(QString::fromStdU16String(*packPrice));
        QCOMPARE(child<QLabel>(&window, "whose_PRICE")->text(), QString("（数据包的值）"));
    }

    // Without a mod installed the window says how to install one, in place of the list.
    void anEmptyListSaysHowToInstall() {
        dialogs::ModsDialog window(*session, script);
        auto* note = child<QLabel>(&window, "emptyNote");
        // isHidden and not isVisible, because this window is never shown and each of its children
        // would count as invisible.
        QVERIFY(!note->isHidden());
        QVERIFY(child<QTableWidget>(&window, "installedList")->isHidden());
        QVERIFY2(note->text().contains("安装…") && note->text().contains(".vpatch"),
                 qPrintable(note->text()));
        script.openAnswers = {writePatch("balance.vpatch", balance)};
        QTest::mouseClick(child<QPushButton>(&window, "installButton"), Qt::LeftButton);
        // The same install must swap the two: the note goes and the list appears.
        QVERIFY(note->isHidden());
        QVERIFY(!child<QTableWidget>(&window, "installedList")->isHidden());
        QCOMPARE(script.dialogTitles.last(), QString("选择要安装的模组补丁"));
    }

    // balance is installed, then rival over it with its own value of PRICE winning (as `mods
    // install --prefer mod --fit REMARK` does): uninstalling balance cannot put PRICE back. The
    // window says whose the value is now and offers the ways out; each lands on disk as it says.
    void aRefusedUninstallOffersTheWaysOut() {
        struct Case {
            // Index of the offered choice that the script picks; -1 stands for closing the
            // question without one.
            int choice;
            // Names of the mods still registered afterwards.
            std::vector<std::string> left;
            std::map<RecordId, Keys> records; // the records' keys after, against the original
        };
        // Each case starts from PRICE=555 in item 1, PRICE=1 in item 2, and FORCE=99 with
        // CITY=Xuchang in period1 0. An empty set of keys means the record must be the original
        // again.
        const Case cases[] = {
            // Keep the pack's values of those keys: PRICE stays rival's, the rest of balance
            // goes.
            {0,
             {"rival"},
             {{{"item", 1}, {{u"PRICE", u"555"}}},
              {{"item", 2}, {}},
              {{"period1", 0}, {{u"CITY", u"Xuchang"}}}}},
            // Uninstall rival first, then balance: the original pack.
            {1, {}, {{{"item", 1}, {}}, {{"item", 2}, {}}, {{"period1", 0}, {}}}},
            // Cancelled: nothing written.
            {-1,
             {"balance", "rival"},
             {{{"item", 1}, {{u"PRICE", u"555"}}},
              {{"item", 2}, {{u"PRICE", u"1"}}},
              {{"period1", 0}, {{u"FORCE", u"99"}, {u"CITY", u"Xuchang"}}}}},
        };
        for (const Case& c : cases) {
            // Each case changes the pack, so each gets a new one, with empty prompts and a new
            // session.
            init();
            const QString balancePatch = writePatch("balance.vpatch", balance);
            const QString rivalPatch = writePatch("rival.vpatch", rival);
            {
                pack::OpenPack pack =
                    pack::OpenPack::open(packPath(), pack::Access::ReadWrite, options);
                for (const QString& path : {balancePatch, rivalPatch}) {
                    const std::string text = testsupport::readWholeFile(path.toStdString());
                    // Called directly, as the test needs the preference that lets the later mod
                    // win. It has nothing to decide for balance; for rival it turns PRICE from
                    // 9999 into 555.
                    QVERIFY(modding::installMod(pack, modNameOf(path), text,
                                                modding::parsePatch(text),
                                                {records::FitRequest{u"REMARK", std::nullopt},
                                                 modding::MergePreference::Change},
                                                false)
                                .registered);
                }
            }
            // init opened the session on the pack without mods; it is opened again after the
            // installs have been written and the block has closed the pack.
            QVERIFY(session->openPack(qpath(packPath())));
            dialogs::ModsDialog window(*session, script);
            auto* list = child<QTableWidget>(&window, "installedList");
            list->setCurrentCell(0, 0); // balance
            script.choiceAnswers = {c.choice};
            QTest::mouseClick(child<QPushButton>(&window, "uninstallButton"), Qt::LeftButton);
            QCOMPARE(script.choicesAsked.size(), 1);
            const auto& asked = script.choicesAsked.first();
            // The question must name the record, the key, its present value and the mod that value
            // comes from.
            QVERIFY2(asked.text.contains("物品 1") && asked.text.contains("PRICE") &&
                         asked.text.contains("“555”") && asked.text.contains("模组“rival”的值"),
                     qPrintable(asked.text));
            // Cancelling is not among the choices; the script gives it as -1.
            QCOMPARE(asked.choices.size(), 2);
            QVERIFY2(asked.choices[1].contains("先卸载“rival”"), qPrintable(asked.choices[1]));
            QVERIFY2(script.messages.isEmpty(), qPrintable(messagesShown()));
            QCOMPARE(registered(), c.left);
            // The report says what each uninstall did.
            const QString report = child<QPlainTextEdit>(&window, "reportView")->toPlainText();
            // rival is uninstalled only with choice 1. balance goes with choice 0 or 1, and a
            // cancelled question reports neither.
            QCOMPARE(report.contains("“rival”"), c.choice == 1);
            QCOMPARE(report.contains("“balance”"), c.choice >= 0);
            for (const auto& [id, keys] : c.records) {
                // For an untouched record the original bytes are compared as they are, without
                // building and fitting a text first.
                QVERIFY2(recordBytes(id) ==
                             (keys.empty() ? originals.at(id).bytes : big5(expected(id, keys))),
                         records::toString(id).c_str());
            }
        }
    }

    // An install refused for a conflict points to the conflicts page, with the patch on it and
    // the conflicting record chosen; nothing is written.
    void aRefusedInstallPointsToTheConflicts() {
        dialogs::ModsDialog window(*session, script);
        script.openAnswers = {writePatch("balance.vpatch", balance)};
        QTest::mouseClick(child<QPushButton>(&window, "installButton"), Qt::LeftButton);
        // Taken after balance is installed, so the comparison below covers just the refused
        // install of rival.
        const std::string before = testsupport::readWholeFile(packPath());
        script.openAnswers = {writePatch("rival.vpatch", rival)};
        // The first choice is the one that leads to the conflicts page.
        script.choiceAnswers = {0};
        QTest::mouseClick(child<QPushButton>(&window, "installButton"), Qt::LeftButton);
        QVERIFY(testsupport::readWholeFile(packPath()) == before);
        QCOMPARE(registered(), std::vector<std::string>{"balance"});
        QCOMPARE(script.choicesAsked.size(), 1);
        QVERIFY2(script.choicesAsked[0].text.contains("“冲突”页"),
                 qPrintable(script.choicesAsked[0].text));
        QCOMPARE(child<QTabWidget>(&window, "pages")->currentIndex(), 1);
        // rival alone is on the page: balance is already in the pack, so the conflict is between
        // the patch and what is installed.
        QCOMPARE(child<QListWidget>(&window, "patchList")->count(), 1);
        QCOMPARE(child<QListWidget>(&window, "patchList")->item(0)->text(),
                 QString("rival.vpatch"));
        const QModelIndex current = child<QTableView>(&window, "conflictsTable")->currentIndex();
        QVERIFY(current.isValid());
        // The window has to pick the disputed record itself; the test selects nothing in this
        // table.
        QVERIFY(window.conflicts().recordAt(current.row()) == (RecordId{"item", 1}));
        // The box starts with the value of the patch, not with the 9999 that balance put into the
        // pack.
        QCOMPARE(child<QComboBox>(&window, "choice_PRICE")->currentText(), QString("555"));
    }
};

// As in the other test, main() comes from the macro, and the .moc include supplies the meta-object
// code for a class defined in a .cpp file.
QTEST_MAIN(ModsWindowTest)
#include "ModsWindowTest.moc"
