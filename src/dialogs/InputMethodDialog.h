#pragma once

#include "InputMethods.h"
#include "Settings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace velmo::dialogs {

// The input method window: the installed input methods to choose from (Chinese ones first,
// keyboard layouts behind "全部显示"), "保存" to take one and "取消"; without a running input
// method framework, or without a Chinese input method, it says so and how to get one.
class InputMethodDialog : public QDialog {
    Q_OBJECT
public:
    InputMethodDialog(settings::Settings& settings, ui::InputMethods& inputMethods,
                      QWidget* parent = nullptr);

public slots:
    // Asks the frameworks for their input methods again, fills the list and selects the one of
    // the settings (showing the keyboard layouts too when it is one of them).
    void listInputMethods();
    // Takes the selected input method into the settings.
    void takeInputMethod();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Fills the list from what was listed last, keeping `chosen` selected when it is shown.
    void showInputMethods(const QString& chosen);
    void updateSave();

    QComboBox* inputMethodList_ = nullptr;
    QCheckBox* showAll_ = nullptr;
    QLabel* note_ = nullptr;
    QPushButton* saveButton_ = nullptr;

    settings::Settings& settings_;
    ui::InputMethods& inputMethods_;
    QList<ui::InputMethod> offered_;
};

} // namespace velmo::dialogs
