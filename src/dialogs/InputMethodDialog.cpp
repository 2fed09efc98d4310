/*
 * Lets the user pick one input method by name and stores that name in the settings. Each time the
 * window is shown the input methods are asked for again and kept in offered_. The drop-down list
 * is filled from that copy, so the check box can hide or show keyboard layouts without asking
 * again. The stored name is selected when it is on offer. Whenever the list is refilled or its
 * selection changes, the save button is brought in line with whether an entry is selected.
 */
#include "InputMethodDialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace velmo::dialogs {

InputMethodDialog::InputMethodDialog(settings::Settings& settings, ui::InputMethods& inputMethods,
                                     QWidget* parent)
    : QDialog(parent), settings_(settings), inputMethods_(inputMethods) {
    setObjectName(QStringLiteral("TFrm_ime_edit"));
    setWindowTitle(tr("输入法设置"));
    // A list to choose from: a name typed in would name no input method.
    inputMethodList_ = new QComboBox;
    inputMethodList_->setObjectName(QStringLiteral("ComboBox1"));
    inputMethodList_->setAccessibleName(tr("输入法列表"));
    inputMethodList_->setEditable(false);
    inputMethodList_->setPlaceholderText(tr("（请选择输入法）"));
    inputMethodList_->setMinimumContentsLength(28);
    // The width comes from the 28 characters set above and not from the names, so a long name does
    // not widen the window.
    inputMethodList_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    showAll_ = new QCheckBox(tr("全部显示(&A)"));
    showAll_->setObjectName(QStringLiteral("ShowAll"));
    showAll_->setToolTip(tr("也列出键盘布局（英语、德语……），不只是输入法"));

    note_ = new QLabel;
    note_->setObjectName(QStringLiteral("NoFrameworkNote"));
    note_->setWordWrap(true);
    note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden until listInputMethods knows whether there is anything to say.
    note_->hide();

    auto* buttons = new QDialogButtonBox;
    saveButton_ = buttons->addButton(tr("保存"), QDialogButtonBox::AcceptRole);
    saveButton_->setObjectName(QStringLiteral("Button1"));
    saveButton_->setDefault(true);
    QPushButton* cancel = buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Button2"));
    connect(saveButton_, &QPushButton::clicked, this, &InputMethodDialog::takeInputMethod);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(inputMethodList_, &QComboBox::currentIndexChanged, this,
            &InputMethodDialog::updateSave);
    // Refills from the last listing and passes the current name along, so the selection survives
    // when that entry is still shown. currentText() returns a copy, which clearing the list does
    // not touch.
    connect(showAll_, &QCheckBox::toggled, this,
            [this] { showInputMethods(inputMethodList_->currentText()); });

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(tr("编辑区和查找框得到焦点时切换到的输入法(&I)："));
    heading->setBuddy(inputMethodList_);
    layout->addWidget(heading);
    layout->addWidget(inputMethodList_);
    layout->addWidget(showAll_);
    layout->addWidget(note_);
    layout->addStretch(1);
    layout->addWidget(buttons);
    setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    // The list is still empty here, so this starts the window with the save button disabled.
    updateSave();
}

void InputMethodDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    listInputMethods();
}

// Runs at each showing, so an input method installed while the window was closed turns up without
// a restart. The steps depend on their order: the check box must be settled before the list is
// filled, because filling reads it.
void InputMethodDialog::listInputMethods() {
    offered_ = inputMethods_.offered();
    // Letter case is ignored, so a stored "pinyin" finds "Pinyin". Of several matches the first
    // one counts.
    const auto chosen = std::find_if(offered_.begin(), offered_.end(), [this](const auto& m) {
        return m.displayName.compare(settings_.ImeName, Qt::CaseInsensitive) == 0;
    });
    // The chosen one is shown, a keyboard layout too.
    if (chosen != offered_.end() && chosen->keyboardLayout && !showAll_->isChecked()) {
        // Without the blocker, ticking the box would fill the list through its toggled signal and
        // the call below would fill it a second time.
        const QSignalBlocker quiet(showAll_);
        showAll_->setChecked(true);
    }
    // An empty name leaves nothing selected: the placeholder shows, and saving stays disabled
    // until the user picks.
    showInputMethods(chosen != offered_.end() ? chosen->displayName : QString());

    const bool anyChinese = std::any_of(offered_.begin(), offered_.end(),
                                        [](const ui::InputMethod& m) { return m.isChinese(); });
    // The empty list is tested first because it has no Chinese input method either and would
    // otherwise get the wrong note.
    if (offered_.isEmpty()) {
        note_->setText(
            tr("没有找到正在运行的输入法框架（IBus 或 Fcitx 5），所以没有可以选择的输入法。"
               "要输入中文，请安装并启动其中一个，例如在 Debian 或 Ubuntu 上安装 "
               "fcitx5 和 fcitx5-chinese-addons（或 ibus 和 ibus-libpinyin），"
               "然后重新登录，再打开这个窗口。"));
    } else if (!anyChinese) {
        note_->setText(tr("输入法框架里没有中文输入法，只有键盘布局。要输入中文，请安装一个，"
                          "例如 fcitx5-chinese-addons 或 ibus-libpinyin，再打开这个窗口。"));
    }
    note_->setVisible(offered_.isEmpty() || !anyChinese);
    showAll_->setVisible(!offered_.isEmpty());
    // The note and the check box come and go, so the window's height has to be worked out again.
    adjustSize();
}

void InputMethodDialog::showInputMethods(const QString& chosen) {
    // Clearing and adding entries can move the current index several times. The signals are held
    // back, and updateSave is called once at the end in their place.
    const QSignalBlocker quiet(inputMethodList_);
    inputMethodList_->clear();
    int group = -1;
    for (const ui::InputMethod& m : offered_) {
        if (m.keyboardLayout && !showAll_->isChecked()) {
            continue;
        }
        // A line between the Chinese input methods, the others and the keyboard layouts.
        const int itsGroup = m.isChinese() ? 0 : m.keyboardLayout ? 2 : 1;
        // The entries are not sorted here; a line goes in wherever the group changes. Two Chinese
        // input methods followed by one keyboard layout give groups 0, 0, 2, so the line becomes
        // entry 2 and the layout entry 3. The starting value -1 keeps a line from appearing above
        // the first entry.
        if (group >= 0 && itsGroup != group) {
            inputMethodList_->insertSeparator(inputMethodList_->count());
        }
        group = itsGroup;
        inputMethodList_->addItem(m.displayName);
    }
    // findText gives -1 when the name is filtered out, for example a keyboard layout after the box
    // was unticked, and then nothing is selected.
    inputMethodList_->setCurrentIndex(
        chosen.isEmpty() ? -1 : inputMethodList_->findText(chosen, Qt::MatchFixedString));
    // The popup is as wide as its longest name: none is cut.
    inputMethodList_->view()->setMinimumWidth(inputMethodList_->view()->sizeHintForColumn(0) +
                                              2 * inputMethodList_->view()->frameWidth() + 8);
    updateSave();
}

void InputMethodDialog::updateSave() {
    saveButton_->setEnabled(inputMethodList_->currentIndex() >= 0);
}

void InputMethodDialog::takeInputMethod() {
    // This is a public slot, so it may be called with nothing selected; without the test the
    // stored name would be overwritten by an empty one.
    if (inputMethodList_->currentIndex() >= 0) {
        settings_.ImeName = inputMethodList_->currentText();
    }
}

} // namespace velmo::dialogs
