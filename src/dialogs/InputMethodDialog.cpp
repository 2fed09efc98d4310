#include "InputMethodDialog.h"

#include <QComboBox>
#include <QPushButton>

namespace velmo::dialogs {

InputMethodDialog::InputMethodDialog(settings::Settings& settings, ui::InputMethods& inputMethods,
                                     QWidget* parent)
    : QDialog(parent), settings_(settings), inputMethods_(inputMethods) {
    setObjectName(QStringLiteral("TFrm_ime_edit"));
    setWindowTitle(tr("输入法设置"));
    resize(342, 149);
    move(473, 363);
    inputMethodList_ = new QComboBox(this);
    inputMethodList_->setObjectName(QStringLiteral("ComboBox1"));
    inputMethodList_->setAccessibleName(tr("输入法列表"));
    inputMethodList_->setEditable(true);
    inputMethodList_->setInsertPolicy(QComboBox::NoInsert);
    inputMethodList_->setEditText(QStringLiteral("ComboBox1"));
    inputMethodList_->setGeometry(32, 16, 145 + 120, 24);
    saveButton_ = new QPushButton(tr("保存"), this);
    saveButton_->setObjectName(QStringLiteral("Button1"));
    saveButton_->setDefault(true);
    saveButton_->setGeometry(192, 80, 75, 25);
    connect(saveButton_, &QPushButton::clicked, this, &InputMethodDialog::takeInputMethod);
}

void InputMethodDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    listInputMethods();
}

void InputMethodDialog::listInputMethods() {
    inputMethodList_->clear();
    inputMethodList_->addItems(inputMethods_.names());
    int selected = -1;
    for (int i = 0; i < inputMethodList_->count(); ++i) {
        if (inputMethodList_->itemText(i).compare(settings_.ImeName, Qt::CaseInsensitive) == 0) {
            selected = i;
            break;
        }
    }
    inputMethodList_->setCurrentIndex(selected);
}

void InputMethodDialog::takeInputMethod() {
    settings_.ImeName = inputMethodList_->currentText();
}

} // namespace velmo::dialogs
