// The conflicts page of the mods window: patches looked at together, the conflicting keys of a
// record with a value chosen for each (and whose it is), the merged patch saved or installed.
#include "EditorFiles.h"
#include "FileDialogScope.h"
#include "ModsDialog.h"
#include "ModsMessages.h"
#include "Patch.h"
#include "RecordLabels.h"
#include "VelmoApplication.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <algorithm>

namespace velmo::dialogs {
namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// The inner block ends the scope before the patch is read, so whatever addPatch shows finds the
// prompts' own title and folder restored. An empty path adds nothing.
void ModsDialog::choosePatches() {
    QString path;
    {
        const FileDialogScope scope(prompts_, {}, tr("添加要一起检查的补丁"));
        path = prompts_.openFileName(this, tr("Velmo补丁 (*.vpatch)"));
    }
    if (!path.isEmpty()) {
        addPatch(path);
    }
}

// Keeps patchList_ and patches_ in step: row n of the list is patch n, which is also the number
// the checks use for it. A file that could not be read changes neither.
void ModsDialog::addPatch(const QString& path) {
    if (auto file = readPatchFile(path)) {
        auto* item = new QListWidgetItem(file->name);
        item->setToolTip(QDir::toNativeSeparators(path));
        patchList_->addItem(item);
        // Moved from last, because the list entry above still needed the name.
        patches_.push_back(std::move(*file));
        checkPatches();
    }
}

void ModsDialog::removeChosenPatch() {
    const int row = patchList_->currentRow();
    // currentRow() is -1 when no patch is current.
    if (row < 0 || static_cast<std::size_t>(row) >= patches_.size()) {
        return;
    }
    // takeItem hands the entry over to the caller, so it has to be deleted here. The row number
    // was read beforehand because taking the entry out can change the current row.
    delete patchList_->takeItem(row);
    patches_.erase(patches_.begin() + row);
    checkPatches();
}

// The records are copied in list order, so a position in the result is the patch number that comes
// back in the outcomes and contested values.
std::vector<std::vector<modding::PatchRecord>> ModsDialog::patchRecords() const {
    std::vector<std::vector<modding::PatchRecord>> records;
    for (const PatchFile& p : patches_) {
        records.push_back(p.records);
    }
    return records;
}

// Compares the whole list with the pack from scratch, after any change to either. Choices made so
// far are dropped, since they were made among the values of the earlier comparison.
void ModsDialog::checkPatches() {
    choices_.clear();
    contested_.clear();
    std::vector<modding::ModCheck> checks;
    QStringList names;
    for (const PatchFile& p : patches_) {
        names.append(p.name);
    }
    if (session_.hasPack() && !patches_.empty()) {
        // When the check throws, run shows the error and the code below still runs. What was
        // cleared above then stays empty, so no results of the previous check remain on view.
        run([&] {
            const auto records = patchRecords();
            session_.readPack({}, [&](pack::OpenPack& pack) {
                checks = modding::checkMods(pack, records);
                contested_ = modding::contestedRecords(pack, records);
            });
        });
    }
    conflicts_->setChecks(std::move(checks), names);
    conflictsTable_->resizeColumnsToContents();
    // Resetting the model clears the table's current cell without a currentChanged signal, so the
    // lower half has to be refreshed by hand.
    showResolution();
}

void ModsDialog::showResolution() {
    // removeRow also deletes the widgets of the row, and with them the connections made for the
    // previous record.
    while (choicesForm_->rowCount() > 0) {
        choicesForm_->removeRow(0);
    }
    valuesTable_->setRowCount(0);
    const QModelIndex current = conflictsTable_->currentIndex();
    // Points into contested_ and is used only during this call. It stays null when no row is
    // current or when the current record has no contested keys.
    const modding::ContestedRecord* record = nullptr;
    if (current.isValid()) {
        const records::RecordId& id = conflicts_->recordAt(current.row());
        for (const modding::ContestedRecord& c : contested_) {
            if (c.id == id) {
                record = &c;
            }
        }
    }
    if (record == nullptr) {
        resolutionHeading_->setText(current.isValid()
                                        ? tr("这条记录没有冲突。")
                                        : tr("选择一条有冲突的记录，逐个键选择要用的值。"));
        // Back to two columns, because a record shown earlier may have added one for each patch.
        valuesTable_->setColumnCount(2);
        valuesTable_->setHorizontalHeaderLabels({tr("键"), tr("数据包中的值")});
        return;
    }
    resolutionHeading_->setText(tr("记录 %1 的冲突键：为每个键选择或输入要用的值。")
                                    .arg(recordLabel(record->id, record->name)));
    const QString noValue = fromUtf8(messages::text(messages::kNoValue));
    // A missing value is shown as a phrase, so it can be told from an empty text. chooseValue
    // turns the same phrase back into a missing value.
    const auto shown = [&noValue](const std::optional<std::u16string>& value) {
        return value ? QString::fromStdU16String(*value) : noValue;
    };
    QStringList headers{tr("键"), tr("数据包中的值")};
    for (const PatchFile& p : patches_) {
        headers.append(tr("%1 的值").arg(p.name));
    }
    valuesTable_->setColumnCount(static_cast<int>(headers.size()));
    valuesTable_->setHorizontalHeaderLabels(headers);
    // Choices made earlier for this record, so moving to another row and back does not lose them.
    const auto chosen = choices_.find(record->id);
    // Tab goes from the values to each key's box, then on to the merged patch's name.
    QWidget* before = valuesTable_;
    for (const modding::ContestedItem& item : record->items) {
        const int row = valuesTable_->rowCount();
        valuesTable_->insertRow(row);
        const QString key = QString::fromStdU16String(item.item);
        valuesTable_->setItem(row, 0, new QTableWidgetItem(key));
        valuesTable_->setItem(row, 1, new QTableWidgetItem(shown(item.packValue)));
        // Columns 0 and 1 are the key and the pack's value, so patch 1 goes into column 3. A patch
        // without a value for this key leaves its cell empty.
        for (const auto& v : item.patchValues) {
            valuesTable_->setItem(row, 2 + static_cast<int>(v.patch),
                                  new QTableWidgetItem(shown(v.value)));
        }

        auto* box = new QComboBox;
        box->setObjectName(QStringLiteral("choice_") + key);
        box->setEditable(true);
        box->setAccessibleName(tr("%1 的取值").arg(key));
        box->setToolTip(tr("%1 要用的值：数据包中的，某个补丁的，或者自己输入").arg(key));
        // Lists each distinct text once and collects its sources in the entry's tooltip. With 100
        // in the pack and 120 in patches a and b, the box gets two entries, and the second names
        // both a and b.
        const auto addValue = [&](const std::optional<std::u16string>& value,
                                  const QString& source) {
            const QString text = shown(value);
            const int at = box->findText(text);
            if (at >= 0) {
                box->setItemData(at, box->itemData(at, Qt::ToolTipRole).toString() + u'、' + source,
                                 Qt::ToolTipRole);
                return;
            }
            box->addItem(text);
            box->setItemData(box->count() - 1, source, Qt::ToolTipRole);
        };
        addValue(item.packValue, tr("数据包"));
        for (const auto& v : item.patchValues) {
            addValue(v.value, tr("“%1”").arg(patches_[v.patch].name));
        }
        // Unless chosen, the later patch's value wins, as the merge has it.
        QString current =
            item.patchValues.empty() ? shown(item.packValue) : shown(item.patchValues.back().value);
        // A choice made earlier replaces the default.
        if (chosen != choices_.end()) {
            for (const modding::ItemValue& v : chosen->second) {
                if (v.item == item.item) {
                    current = shown(v.value);
                }
            }
        }
        // Set before the signal is connected, so showing a default does not record it as a choice
        // of the user.
        box->setCurrentText(current);
        // Whose the value in the box is: the pack's, a patch's, or typed in.
        auto* whose = new QLabel;
        whose->setObjectName(QStringLiteral("whose_") + key);
        const auto sayWhose = [box, whose](const QString& text) {
            const int at = box->findText(text);
            whose->setText(at >= 0
                               ? tr("（%1的值）").arg(box->itemData(at, Qt::ToolTipRole).toString())
                               : tr("（自己输入的值）"));
        };
        // The connection below reports later changes only, so the label needs its first text here.
        sayWhose(current);
        // Copies for the lambda, which outlives this call: checkPatches empties contested_ while
        // the boxes still exist.
        const records::RecordId id = record->id;
        const std::u16string name = item.item;
        connect(box, &QComboBox::currentTextChanged, this,
                [this, id, name, sayWhose](const QString& text) {
                    chooseValue(id, name, text);
                    sayWhose(text);
                });
        auto* label = new QLabel(key + tr("："));
        label->setBuddy(box);
        auto* valueRow = new QHBoxLayout;
        valueRow->addWidget(box, 1);
        valueRow->addWidget(whose);
        choicesForm_->addRow(label, valueRow);
        // Done after addRow, which puts the box into this window; the tab order can only link
        // widgets of the same window.
        setTabOrder(before, box);
        before = box;
    }
    setTabOrder(before, mergedNameField_);
    valuesTable_->resizeColumnsToContents();
}

// Called for each change of a box's text, so also while typing. Typing 1, 12, 120 makes three
// calls and leaves one entry with the value 120.
void ModsDialog::chooseValue(const records::RecordId& id, const std::u16string& item,
                             const QString& text) {
    std::optional<std::u16string> value;
    // The phrase for no value is stored as a missing value; other text is stored as it is, an
    // empty text included.
    if (text != fromUtf8(messages::text(messages::kNoValue))) {
        value = text.toStdU16String();
    }
    // Creates the record's list at its first choice, so records the user did not touch have no
    // entry.
    std::vector<modding::ItemValue>& values = choices_[id];
    const auto at = std::find_if(values.begin(), values.end(),
                                 [&](const modding::ItemValue& v) { return v.item == item; });
    if (at != values.end()) {
        at->value = std::move(value);
    } else {
        values.push_back({item, std::move(value)});
    }
}

// Merges the listed patches with the choices made. When it returns nothing, the user has already
// been told why, so callers just stop. Exceptions are not caught here; both callers wrap the call
// in run.
std::optional<modding::ResolvedPatch> ModsDialog::resolved() {
    if (!session_.hasPack() || patches_.empty()) {
        showError(tr("请先添加要合并的补丁。"));
        return std::nullopt;
    }
    modding::ResolvedPatch result;
    const auto records = patchRecords();
    session_.readPack({}, [&](pack::OpenPack& pack) {
        result = modding::resolvePatches(pack, records, choices_);
    });
    if (!result.refusals.empty()) {
        QStringList why{tr("这些补丁不能合并：")};
        // One line for each refusal, naming the record, the patch and the reason, so the user sees
        // all of them in a single message.
        for (const modding::ModCheck& c : result.refusals) {
            why.append(fromUtf8(messages::text(
                messages::kMergeAbout,
                {c.id.file, std::to_string(c.id.number),
                 QString::fromStdU16String(c.name).toStdString(),
                 patches_[c.patch].name.toStdString(),
                 messages::text(c.refusal ? modding::modRefusalPhrase(*c.refusal)
                                          : modding::conflictsPhrase(c.conflicts))})));
        }
        showError(why.join(u'\n'));
        return std::nullopt;
    }
    if (result.patch.empty()) {
        prompts_.message(this, ui::Prompts::Icon::Information, tr("提示"),
                         tr("数据包的记录已经是合并后的样子，没有可以保存或安装的改动。"));
        return std::nullopt;
    }
    return result;
}

void ModsDialog::saveMergedPatch() {
    run([this] {
        // The merge comes before the file dialog, so nobody is asked for a file name when there is
        // nothing to save.
        const auto merged = resolved();
        if (!merged) {
            return;
        }
        QString path;
        {
            const FileDialogScope scope(prompts_, {}, tr("保存合并的补丁"));
            path = prompts_.saveFileName(this, tr("Velmo补丁 (*.vpatch)"), QStringLiteral("vpatch"),
                                         mergedNameField_->text() + QStringLiteral(".vpatch"));
        }
        // No file chosen: nothing is written and the last report stays.
        if (path.isEmpty()) {
            return;
        }
        editor::writeWholeFile(path, QByteArray::fromStdString(modding::writePatch(merged->patch)));
        reportView_->setPlainText(
            tr("合并的补丁已保存到 %1：%n 条记录", nullptr, static_cast<int>(merged->patch.size()))
                .arg(QDir::toNativeSeparators(path)));
    });
}

void ModsDialog::installMergedPatch() {
    run([this] {
        const auto merged = resolved();
        if (!merged) {
            return;
        }
        // An exception from here goes to run and skips the two steps below, so the conflicts page
        // stays in front with its choices intact.
        install(mergedNameField_->text(), modding::writePatch(merged->patch), merged->patch, false);
        pages_->setCurrentIndex(0);
        // The pack may now hold the merged values, so the patches are compared with it again.
        checkPatches();
    });
}

} // namespace velmo::dialogs
