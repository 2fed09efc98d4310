#include "ModsDialog.h"

#include "EditorFiles.h"
#include "ModRegistry.h"
#include "ModdingError.h"
#include "ModsMessages.h"
#include "PackError.h"
#include "Patch.h"
#include "VelmoApplication.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace velmo::dialogs {
namespace {

using editor::recordLabel;
using records::Outcome;
using Answer = ui::Prompts::Answer;

QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// A control with its object name, accessible name and tooltip.
template <class Widget>
Widget* named(Widget* widget, const char* objectName, const QString& accessibleName,
              const QString& tip) {
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setAccessibleName(accessibleName);
    widget->setToolTip(tip);
    return widget;
}

// The .vpatch files among dropped URLs.
QStringList droppedPatches(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".vpatch"))) {
            paths.append(url.toLocalFile());
        }
    }
    return paths;
}

// The name a mod file is installed under, as `velmo-pack mods install` gives it: the file's name
// without ".vpatch".
QString modNameOf(const QString& path) {
    const QFileInfo file(path);
    return file.suffix() == QStringLiteral("vpatch") ? file.completeBaseName() : file.fileName();
}

QTableWidget* readOnlyTable(int columns) {
    auto* table = new QTableWidget(0, columns);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    // Arrow keys move through the rows; Tab goes on to the next control.
    table->setTabKeyNavigation(false);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

} // namespace

ModsDialog::ModsDialog(editor::EditingSession& session, ui::Prompts& prompts, QWidget* parent)
    : QDialog(parent), session_(session), prompts_(prompts) {
    setObjectName(QStringLiteral("ModsWindow"));
    setWindowTitle(tr("模组"));
    setAccessibleName(tr("模组窗口"));
    setAcceptDrops(true);

    pages_ = named(new QTabWidget, "pages", tr("模组窗口的页面"),
                   tr("已安装的模组，或几个补丁之间的冲突（Ctrl+Tab 切换）"));
    pages_->addTab(createInstalledPage(), tr("已安装(&L)"));
    pages_->addTab(createConflictsPage(), tr("冲突(&O)"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    closeButton_ = named(buttons->button(QDialogButtonBox::Close), "closeButton", tr("关闭按钮"),
                         tr("关闭模组窗口（Esc）"));
    closeButton_->setText(tr("关闭"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addWidget(buttons);

    connectControls();
    showInstalled();
    // The designed size, or what the screen has room for (a large scale on a small screen):
    // the tables give way, the controls keep their least size.
    QSize size(760, 520);
    if (const QScreen* shown = screen()) {
        size = size.boundedTo(shown->availableGeometry().size() * 0.95);
    }
    resize(size.expandedTo(minimumSizeHint()));
}

QWidget* ModsDialog::createInstalledPage() {
    auto* page = new QWidget;
    installedList_ = named(readOnlyTable(4), "installedList", tr("已安装的模组"),
                           tr("按安装顺序列出的模组：名称、记录数、改动的键、安装时间（UTC）"));
    installedList_->setHorizontalHeaderLabels(
        {tr("模组"), tr("记录"), tr("改动的键"), tr("安装时间（UTC）")});
    installButton_ = named(new QPushButton(tr("安装(&I)…")), "installButton", tr("安装按钮"),
                           tr("选择一个 .vpatch 补丁，按键合并后安装（全部或全不）；"
                              "也可以把补丁文件拖到这个窗口上"));
    uninstallButton_ = named(new QPushButton(tr("卸载(&U)")), "uninstallButton", tr("卸载按钮"),
                             tr("卸载所选的模组：它改过的每个键恢复为原来的值"));
    checkButton_ = named(new QPushButton(tr("检查(&C)…")), "checkButton", tr("检查按钮"),
                         tr("选择一个补丁，报告安装它会怎样，不写入"));
    reportView_ = named(new QPlainTextEdit, "reportView", tr("结果"),
                        tr("上一次安装、卸载或检查的结果，逐条记录"));
    reportView_->setReadOnly(true);
    reportView_->setTabChangesFocus(true);

    auto* actions = new QHBoxLayout;
    actions->addWidget(installButton_);
    actions->addWidget(uninstallButton_);
    actions->addWidget(checkButton_);
    actions->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(installedList_, 2);
    layout->addLayout(actions);
    auto* reportLabel = new QLabel(tr("结果(&R)："));
    reportLabel->setBuddy(reportView_);
    layout->addWidget(reportLabel);
    layout->addWidget(reportView_, 1);
    return page;
}

QWidget* ModsDialog::createConflictsPage() {
    auto* page = new QWidget;
    patchList_ = named(new QListWidget, "patchList", tr("要检查的补丁"),
                       tr("按加载顺序排列的补丁；也可以把补丁文件拖到这个窗口上"));
    addPatchButton_ = named(new QPushButton(tr("添加补丁(&A)…")), "addPatchButton",
                            tr("添加补丁按钮"), tr("再选择一个 .vpatch 补丁，放在最后加载"));
    removePatchButton_ = named(new QPushButton(tr("移除补丁(&E)")), "removePatchButton",
                               tr("移除补丁按钮"), tr("从列表中去掉所选的补丁（不删除文件）"));
    conflicts_ = new ModConflictsModel(this);
    conflictsTable_ = named(new QTableView, "conflictsTable", tr("记录与补丁的冲突"),
                            tr("每条记录（行）在每个补丁（列）下的结果：无冲突、合并或冲突"));
    conflictsTable_->setModel(conflicts_);
    conflictsTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    conflictsTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    conflictsTable_->verticalHeader()->hide();
    conflictsTable_->setTabKeyNavigation(false);
    conflictsTable_->horizontalHeader()->setStretchLastSection(true);

    resolutionHeading_ = new QLabel(tr("选择一条有冲突的记录，逐个键选择要用的值。"));
    resolutionHeading_->setObjectName(QStringLiteral("resolutionHeading"));
    resolutionHeading_->setWordWrap(true);
    valuesTable_ = named(readOnlyTable(2), "valuesTable", tr("冲突的键的各个值"),
                         tr("每个冲突的键：数据包中现在的值，和每个补丁要改成的值"));
    valuesTable_->setHorizontalHeaderLabels({tr("键"), tr("数据包中的值")});
    choicesPanel_ = new QWidget;
    choicesPanel_->setObjectName(QStringLiteral("choicesPanel"));
    choicesForm_ = new QFormLayout(choicesPanel_);
    auto* choicesScroll = new QScrollArea;
    choicesScroll->setWidget(choicesPanel_);
    choicesScroll->setWidgetResizable(true);
    choicesScroll->setFocusPolicy(Qt::NoFocus);

    mergedNameField_ = named(new QLineEdit(QStringLiteral("merged")), "mergedNameField",
                             tr("合并后的模组名"), tr("安装合并的补丁时登记的模组名"));
    saveMergedButton_ = named(
        new QPushButton(tr("保存合并的补丁(&S)…")), "saveMergedButton", tr("保存合并的补丁按钮"),
        tr("把这些补丁按所选的值合并成一个第 2 版补丁，针对数据包现在的记录"));
    installMergedButton_ =
        named(new QPushButton(tr("安装合并的补丁(&N)")), "installMergedButton",
              tr("安装合并的补丁按钮"), tr("把按所选的值合并的补丁作为一个模组安装"));

    auto* patchButtons = new QVBoxLayout;
    patchButtons->addWidget(addPatchButton_);
    patchButtons->addWidget(removePatchButton_);
    patchButtons->addStretch(1);
    auto* patchesRow = new QHBoxLayout;
    patchesRow->addWidget(patchList_, 1);
    patchesRow->addLayout(patchButtons);

    auto* nameLabel = new QLabel(tr("模组名(&M)："));
    nameLabel->setBuddy(mergedNameField_);
    auto* mergedRow = new QHBoxLayout;
    mergedRow->addWidget(nameLabel);
    mergedRow->addWidget(mergedNameField_, 1);
    mergedRow->addWidget(saveMergedButton_);
    mergedRow->addWidget(installMergedButton_);

    auto* resolution = new QWidget;
    auto* resolutionLayout = new QVBoxLayout(resolution);
    resolutionLayout->setContentsMargins(0, 0, 0, 0);
    resolutionLayout->addWidget(resolutionHeading_);
    resolutionLayout->addWidget(valuesTable_, 1);
    resolutionLayout->addWidget(choicesScroll, 1);

    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(conflictsTable_);
    split->addWidget(resolution);
    split->setChildrenCollapsible(false);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    // The records and their conflicts get most of the room; the list of patches is short.
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(patchesRow, 1);
    layout->addWidget(split, 4);
    layout->addLayout(mergedRow);
    return page;
}

void ModsDialog::connectControls() {
    connect(installButton_, &QPushButton::clicked, this, &ModsDialog::chooseAndInstall);
    connect(uninstallButton_, &QPushButton::clicked, this, &ModsDialog::uninstallChosen);
    connect(checkButton_, &QPushButton::clicked, this, &ModsDialog::chooseAndCheck);
    connect(addPatchButton_, &QPushButton::clicked, this, &ModsDialog::choosePatches);
    connect(removePatchButton_, &QPushButton::clicked, this, &ModsDialog::removeChosenPatch);
    connect(saveMergedButton_, &QPushButton::clicked, this, &ModsDialog::saveMergedPatch);
    connect(installMergedButton_, &QPushButton::clicked, this, &ModsDialog::installMergedPatch);
    connect(conflictsTable_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ModsDialog::showResolution);
}

void ModsDialog::run(const std::function<void()>& action) {
    try {
        action();
    } catch (const pack::PackError& e) {
        showError(ui::phraseText(e.phrase()));
    } catch (const messages::PhraseError& e) {
        showError(ui::phraseText(e.phrase()));
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
}

void ModsDialog::showError(const QString& text) {
    prompts_.message(this, ui::Prompts::Icon::Error, tr("错误"), text);
}

void ModsDialog::showInstalled() {
    installedList_->setRowCount(0);
    const bool hasPack = session_.hasPack();
    installButton_->setEnabled(hasPack);
    checkButton_->setEnabled(hasPack);
    uninstallButton_->setEnabled(false);
    if (!hasPack) {
        reportView_->setPlainText(tr("当前没有打开数据包，请先打开要安装模组的数据包。"));
        return;
    }
    run([this] {
        session_.readPack({}, [this](pack::OpenPack& pack) {
            const modding::ModRegistry registry =
                modding::ModRegistry::open(pack, pack::Access::Read);
            for (const modding::InstalledMod& mod : registry.mods()) {
                const std::vector<modding::PatchRecord> effect = registry.effectOf(mod);
                QStringList keys;
                for (const std::u16string& key : modding::itemsSetBy(effect)) {
                    keys.append(QString::fromStdU16String(key));
                }
                const int row = installedList_->rowCount();
                installedList_->insertRow(row);
                const QStringList cells{fromUtf8(mod.name), QString::number(effect.size()),
                                        keys.join(u','), fromUtf8(mod.installedAt)};
                for (int column = 0; column < cells.size(); ++column) {
                    installedList_->setItem(row, column, new QTableWidgetItem(cells[column]));
                }
            }
        });
    });
    installedList_->resizeColumnsToContents();
    if (installedList_->rowCount() > 0) {
        installedList_->setCurrentCell(installedList_->rowCount() - 1, 0);
        uninstallButton_->setEnabled(true);
    }
}

std::optional<ModsDialog::PatchFile> ModsDialog::readPatchFile(const QString& path) {
    try {
        const QByteArray bytes = editor::readWholeFile(path);
        PatchFile file{path, QFileInfo(path).fileName(), bytes.toStdString(), {}};
        file.records = modding::parsePatch(file.text);
        return file;
    } catch (const modding::ModdingError& e) {
        showError(tr("补丁 %1 不能使用：%2")
                      .arg(QDir::toNativeSeparators(path), ui::phraseText(e.phrase())));
    } catch (const pack::PackError& e) {
        showError(ui::phraseText(e.phrase()));
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

void ModsDialog::chooseAndInstall() {
    const QString path = prompts_.openFileName(this, tr("Velmo补丁 (*.vpatch)"));
    if (!path.isEmpty()) {
        installFile(path);
    }
}

void ModsDialog::installFile(const QString& path) {
    if (const auto file = readPatchFile(path)) {
        install(modNameOf(path), file->text, file->records, false);
    }
}

void ModsDialog::installDropped(const QString& path) {
    if (const auto file = readPatchFile(path)) {
        install(modNameOf(path), file->text, file->records, false, true);
    }
}

void ModsDialog::chooseAndCheck() {
    const QString path = prompts_.openFileName(this, tr("Velmo补丁 (*.vpatch)"));
    if (!path.isEmpty()) {
        checkFile(path);
    }
}

void ModsDialog::checkFile(const QString& path) {
    if (const auto file = readPatchFile(path)) {
        install(modNameOf(path), file->text, file->records, true);
    }
}

void ModsDialog::install(const QString& name, const std::string& text,
                         const std::vector<modding::PatchRecord>& patch, bool checkOnly, bool ask) {
    if (!session_.hasPack()) {
        return;
    }
    const std::string modName = name.toStdString();
    if (!modding::isModName(modName)) {
        showError(fromUtf8(messages::text(messages::kBadModName, {modName})));
        return;
    }
    run([&] {
        modding::ModChange change;
        if (checkOnly) {
            session_.readPack({}, [&](pack::OpenPack& pack) {
                change = modding::installMod(pack, modName, text, patch, {}, true);
            });
            const bool refused = change.report.anyRefused();
            tell(refused ? fromUtf8(messages::text(messages::kModNotInstalled, {modName}))
                         : tr("检查：可以安装模组“%1”，没有写入任何内容").arg(name),
                 change.report, refused);
            return;
        }
        if (settleEditor_ && !settleEditor_()) {
            return;
        }
        if (ask && !agreed(tr("安装模组“%1”").arg(name), modName, messages::kModNotInstalled,
                           [&](pack::OpenPack& pack) {
                               return modding::installMod(pack, modName, text, patch, {}, true);
                           })) {
            return;
        }
        writeMod(
            [&](pack::OpenPack& pack) {
                return modding::installMod(pack, modName, text, patch, {}, false);
            },
            modName, messages::kModInstalled, messages::kModNotInstalled);
    });
    showInstalled();
}

void ModsDialog::uninstallChosen() {
    const int row = installedList_->currentRow();
    if (row < 0 || installedList_->item(row, 0) == nullptr) {
        return;
    }
    const std::string name = installedList_->item(row, 0)->text().toStdString();
    run([&] {
        if (settleEditor_ && !settleEditor_()) {
            return;
        }
        if (!agreed(tr("卸载模组“%1”").arg(fromUtf8(name)), name, messages::kModNotUninstalled,
                    [&](pack::OpenPack& pack) {
                        return modding::uninstallMod(pack, name, {}, true);
                    })) {
            return;
        }
        writeMod([&](pack::OpenPack& pack) { return modding::uninstallMod(pack, name, {}, false); },
                 name, messages::kModUninstalled, messages::kModNotUninstalled);
    });
    showInstalled();
}

// One install or uninstall under the session's write lock; its report in the window, and the
// main window told when the pack was written.
void ModsDialog::writeMod(const std::function<modding::ModChange(pack::OpenPack&)>& change,
                          const std::string& name, const messages::Message& done,
                          const messages::Message& notDone) {
    modding::ModChange made;
    const editor::WritesOutcome outcome = session_.writePack([&](pack::OpenPack& pack) {
        made = change(pack);
        return made.registered || made.report.written;
    });
    const std::string saved = std::to_string(made.report.count(Outcome::Saved));
    tell(fromUtf8(messages::text(made.registered ? done : notDone, {name, saved})), made.report,
         !made.registered);
    if (outcome.kind == editor::WritesOutcome::Kind::Written) {
        // Written, but reading the pack again failed: the report says so.
        for (const QString& warning : outcome.warnings) {
            reportView_->appendPlainText(warning);
        }
        emit packWritten(outcome);
    }
}

bool ModsDialog::agreed(const QString& change, const std::string& name,
                        const messages::Message& notDone,
                        const std::function<modding::ModChange(pack::OpenPack&)>& check) {
    modding::ModChange checked;
    session_.readPack({}, [&](pack::OpenPack& pack) { checked = check(pack); });
    if (checked.report.anyRefused()) {
        tell(fromUtf8(messages::text(notDone, {name})), checked.report, true);
        return false;
    }
    QStringList written;
    for (const records::RecordReport& r : checked.report.records) {
        if (r.outcome == Outcome::WouldSave) {
            written.append(recordLabel(r.id, r.name));
        }
    }
    const int count = static_cast<int>(written.size()); // lupdate takes a plain count only
    const QString question =
        count == 0
            ? tr("%1不会改动数据包中的任何记录，只会改动已安装模组的登记。要继续吗？").arg(change)
            : tr("%1会写入数据包中的这 %n 条记录：\n%2\n要继续吗？", nullptr, count)
                  .arg(change, editor::listedRecords(written));
    return prompts_.question(this, tr("模组"), question, {Answer::Yes, Answer::No}) == Answer::Yes;
}

void ModsDialog::tell(const QString& summary, const records::TransactionReport& report,
                      bool refused) {
    QStringList lines{summary};
    for (const records::RecordReport& r : report.records) {
        QString line = recordLabel(r.id, r.name) + tr("：") + outcomeText(r.outcome);
        if (r.message) {
            line += tr("——") + ui::phraseText(*r.message);
        }
        lines.append(line);
    }
    for (const messages::Phrase& warning : report.warnings) {
        lines.append(ui::phraseText(warning));
    }
    reportView_->setPlainText(lines.join(u'\n'));
    if (refused) {
        QStringList why{summary};
        for (const records::RecordReport& r : report.records) {
            if (r.outcome == Outcome::Refused) {
                why.append(recordLabel(r.id, r.name) + tr("：") +
                           fromUtf8(messages::text(r.message)));
            }
        }
        showError(why.join(u'\n'));
    }
}

QString ModsDialog::outcomeText(Outcome outcome) {
    switch (outcome) {
    case Outcome::Unchanged:
        return tr("未改变");
    case Outcome::Planned:
        return tr("将写入");
    case Outcome::Refused:
        return tr("拒绝");
    case Outcome::Saved:
        return tr("已写入");
    case Outcome::WouldSave:
        return tr("可以写入");
    case Outcome::NotSaved:
        return tr("未写入");
    case Outcome::Skipped:
        return tr("跳过");
    }
    return {};
}

void ModsDialog::choosePatches() {
    const QString path = prompts_.openFileName(this, tr("Velmo补丁 (*.vpatch)"));
    if (!path.isEmpty()) {
        addPatch(path);
    }
}

void ModsDialog::addPatch(const QString& path) {
    if (auto file = readPatchFile(path)) {
        auto* item = new QListWidgetItem(file->name);
        item->setToolTip(QDir::toNativeSeparators(path));
        patchList_->addItem(item);
        patches_.push_back(std::move(*file));
        checkPatches();
    }
}

void ModsDialog::removeChosenPatch() {
    const int row = patchList_->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= patches_.size()) {
        return;
    }
    delete patchList_->takeItem(row);
    patches_.erase(patches_.begin() + row);
    checkPatches();
}

std::vector<std::vector<modding::PatchRecord>> ModsDialog::patchRecords() const {
    std::vector<std::vector<modding::PatchRecord>> records;
    for (const PatchFile& p : patches_) {
        records.push_back(p.records);
    }
    return records;
}

void ModsDialog::checkPatches() {
    choices_.clear();
    contested_.clear();
    std::vector<modding::ModCheck> checks;
    QStringList names;
    for (const PatchFile& p : patches_) {
        names.append(p.name);
    }
    if (session_.hasPack() && !patches_.empty()) {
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
    showResolution();
}

void ModsDialog::showResolution() {
    while (choicesForm_->rowCount() > 0) {
        choicesForm_->removeRow(0);
    }
    valuesTable_->setRowCount(0);
    const QModelIndex current = conflictsTable_->currentIndex();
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
        valuesTable_->setColumnCount(2);
        valuesTable_->setHorizontalHeaderLabels({tr("键"), tr("数据包中的值")});
        return;
    }
    resolutionHeading_->setText(tr("记录 %1 的冲突键：为每个键选择或输入要用的值。")
                                    .arg(recordLabel(record->id, record->name)));
    const QString noValue = fromUtf8(messages::text(messages::kNoValue));
    const auto shown = [&noValue](const std::optional<std::u16string>& value) {
        return value ? QString::fromStdU16String(*value) : noValue;
    };
    QStringList headers{tr("键"), tr("数据包中的值")};
    for (const PatchFile& p : patches_) {
        headers.append(p.name);
    }
    valuesTable_->setColumnCount(static_cast<int>(headers.size()));
    valuesTable_->setHorizontalHeaderLabels(headers);
    const auto chosen = choices_.find(record->id);
    // Tab goes from the values to each key's box, then on to the merged patch's name.
    QWidget* before = valuesTable_;
    for (const modding::ContestedItem& item : record->items) {
        const int row = valuesTable_->rowCount();
        valuesTable_->insertRow(row);
        const QString key = QString::fromStdU16String(item.item);
        valuesTable_->setItem(row, 0, new QTableWidgetItem(key));
        valuesTable_->setItem(row, 1, new QTableWidgetItem(shown(item.packValue)));
        for (const auto& v : item.patchValues) {
            valuesTable_->setItem(row, 2 + static_cast<int>(v.patch),
                                  new QTableWidgetItem(shown(v.value)));
        }

        auto* box = new QComboBox;
        box->setObjectName(QStringLiteral("choice_") + key);
        box->setEditable(true);
        box->setAccessibleName(tr("%1 的取值").arg(key));
        box->setToolTip(tr("%1 要用的值：数据包中的，某个补丁的，或者自己输入").arg(key));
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
            addValue(v.value, patches_[v.patch].name);
        }
        // Unless chosen, the later patch's value wins, as the merge has it.
        QString current =
            item.patchValues.empty() ? shown(item.packValue) : shown(item.patchValues.back().value);
        if (chosen != choices_.end()) {
            for (const modding::ItemValue& v : chosen->second) {
                if (v.item == item.item) {
                    current = shown(v.value);
                }
            }
        }
        box->setCurrentText(current);
        const records::RecordId id = record->id;
        const std::u16string name = item.item;
        connect(box, &QComboBox::currentTextChanged, this,
                [this, id, name](const QString& text) { chooseValue(id, name, text); });
        auto* label = new QLabel(key + tr("："));
        label->setBuddy(box);
        choicesForm_->addRow(label, box);
        setTabOrder(before, box);
        before = box;
    }
    setTabOrder(before, mergedNameField_);
    valuesTable_->resizeColumnsToContents();
}

void ModsDialog::chooseValue(const records::RecordId& id, const std::u16string& item,
                             const QString& text) {
    std::optional<std::u16string> value;
    if (text != fromUtf8(messages::text(messages::kNoValue))) {
        value = text.toStdU16String();
    }
    std::vector<modding::ItemValue>& values = choices_[id];
    const auto at = std::find_if(values.begin(), values.end(),
                                 [&](const modding::ItemValue& v) { return v.item == item; });
    if (at != values.end()) {
        at->value = std::move(value);
    } else {
        values.push_back({item, std::move(value)});
    }
}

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
        const auto merged = resolved();
        if (!merged) {
            return;
        }
        const QString path =
            prompts_.saveFileName(this, tr("Velmo补丁 (*.vpatch)"), QStringLiteral("vpatch"),
                                  mergedNameField_->text() + QStringLiteral(".vpatch"));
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
        install(mergedNameField_->text(), modding::writePatch(merged->patch), merged->patch, false);
        pages_->setCurrentIndex(0);
        checkPatches();
    });
}

void ModsDialog::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedPatches(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void ModsDialog::dropEvent(QDropEvent* event) {
    const QStringList paths = droppedPatches(event->mimeData());
    if (paths.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    for (const QString& path : paths) {
        if (pages_->currentIndex() == 0) {
            installDropped(path);
        } else {
            addPatch(path);
        }
    }
}

} // namespace velmo::dialogs
