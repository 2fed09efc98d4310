#pragma once

#include "InputMethods.h"
#include "Settings.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace velmo::dialogs {

// The input method window: the installed input methods, "保存" to take one and "取消"; without
// a running input method framework it says so and how to get one.
class InputMethodDialog : public QDialog {
    Q_OBJECT
public:
    InputMethodDialog(settings::Settings& settings, ui::InputMethods& inputMethods,
                      QWidget* parent = nullptr);

public slots:
    // Fills the list with the installed input methods and selects the one of the settings.
    void listInputMethods();
    // Takes the selected input method into the settings.
    void takeInputMethod();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QComboBox* inputMethodList_ = nullptr;
    QLabel* noFrameworkNote_ = nullptr;
    QPushButton* saveButton_ = nullptr;

    settings::Settings& settings_;
    ui::InputMethods& inputMethods_;
};

} // namespace velmo::dialogs
