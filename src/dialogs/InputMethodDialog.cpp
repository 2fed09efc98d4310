/*
 * Builds a small window that offers input method names and stores the chosen one in the settings
 * it was given by reference. The constructor only lays out the controls; the list is filled on
 * each showing, so it follows what the input method source reports at that moment. Save copies the
 * edit line into the settings and closes the window, while cancel closes it and leaves the setting
 * as it was.
 */
#include "InputMethodDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmo::dialogs {

InputMethodDialog::InputMethodDialog(settings::Settings& settings, ui::InputMethods& inputMethods,
                                     QWidget* parent)
    : QDialog(parent), settings_(settings), inputMethods_(inputMethods) {
    setObjectName(QStringLiteral("TFrm_ime_edit"));
    setWindowTitle(tr("输入法设置"));
    inputMethodList_ = new QComboBox;
    inputMethodList_->setObjectName(QStringLiteral("ComboBox1"));
    inputMethodList_->setAccessibleName(tr("输入法列表"));
    // The text can be typed as well as picked, so saving may store a name that is not in the list.
    // NoInsert keeps Enter from adding typed text as a new entry.
    inputMethodList_->setEditable(true);
    inputMethodList_->setInsertPolicy(QComboBox::NoInsert);
    inputMethodList_->setEditText(QStringLiteral("ComboBox1"));
    inputMethodList_->setMinimumContentsLength(20);

    noFrameworkNote_ =
        new QLabel(tr("没有找到正在运行的输入法框架（IBus 或 Fcitx 5），所以没有可以选择的输入法。"
                      "要输入中文，请安装并启动其中一个，例如在 Debian 或 Ubuntu 上安装 "
                      "fcitx5 和 fcitx5-chinese-addons（或 ibus 和 ibus-libpinyin），"
                      "然后重新登录，再打开这个窗口。"));
    noFrameworkNote_->setObjectName(QStringLiteral("NoFrameworkNote"));
    noFrameworkNote_->setWordWrap(true);
    noFrameworkNote_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    noFrameworkNote_->hide();

    auto* buttons = new QDialogButtonBox;
    saveButton_ = buttons->addButton(tr("保存"), QDialogButtonBox::AcceptRole);
    saveButton_->setObjectName(QStringLiteral("Button1"));
    saveButton_->setDefault(true);
    QPushButton* cancel = buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Button2"));
    connect(saveButton_, &QPushButton::clicked, this, &InputMethodDialog::takeInputMethod);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(tr("编辑区和查找框得到焦点时切换到的输入法(&I)："));
    // The buddy makes Alt+I, from the label's mnemonic, move the focus to the list.
    heading->setBuddy(inputMethodList_);
    layout->addWidget(heading);
    layout->addWidget(inputMethodList_);
    layout->addWidget(noFrameworkNote_);
    layout->addStretch(1);
    layout->addWidget(buttons);
    setMinimumWidth(fontMetrics().averageCharWidth() * 50);
}

void InputMethodDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    listInputMethods();
}

void InputMethodDialog::listInputMethods() {
    // Without this, showing the window a second time would append every name again.
    inputMethodList_->clear();
    const QStringList names = inputMethods_.names();
    inputMethodList_->addItems(names);
    int selected = -1;
    for (int i = 0; i < inputMethodList_->count(); ++i) {
        // Case is ignored and the first match wins: a stored "pinyin" selects an entry "Pinyin",
        // and saving then stores the entry's spelling.
        if (inputMethodList_->itemText(i).compare(settings_.ImeName, Qt::CaseInsensitive) == 0) {
            selected = i;
            break;
        }
    }
    // Filling an empty combo box selects its first entry by itself, so the index is set even when
    // nothing matched. With -1 the edit line is blank, and saving it as it stands stores an empty
    // name.
    inputMethodList_->setCurrentIndex(selected);
    noFrameworkNote_->setVisible(names.isEmpty());
    // The note takes several lines when visible, so the window is fitted again after it appears or
    // goes.
    adjustSize();
}

void InputMethodDialog::takeInputMethod() {
    settings_.ImeName = inputMethodList_->currentText();
}

} // namespace velmo::dialogs
