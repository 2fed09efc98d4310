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
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setAccessibleName(tr("输入法列表"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setEditText(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(32, 16, 145 + 120, 24);
    Button1 = new QPushButton(tr("保存"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button1->setGeometry(192, 80, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &InputMethodDialog::Button1Click);
}

void InputMethodDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void InputMethodDialog::FormShow() {
    ComboBox1->clear();
    ComboBox1->addItems(inputMethods_.names());
    int selected = -1;
    for (int i = 0; i < ComboBox1->count(); ++i) {
        if (ComboBox1->itemText(i).compare(settings_.ImeName, Qt::CaseInsensitive) == 0) {
            selected = i;
            break;
        }
    }
    ComboBox1->setCurrentIndex(selected);
}

void InputMethodDialog::Button1Click() {
    settings_.ImeName = ComboBox1->currentText();
}

} // namespace velmo::dialogs
