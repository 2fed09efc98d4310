#pragma once

#include "InputMethods.h"
#include "Settings.h"

#include <QDialog>

class QComboBox;
class QPushButton;

namespace velmo::dialogs {

// The input method window: the installed input methods, and "保存" to take one.
class InputMethodDialog : public QDialog {
    Q_OBJECT
public:
    InputMethodDialog(settings::Settings& settings, ui::InputMethods& inputMethods,
                      QWidget* parent = nullptr);

    QComboBox* ComboBox1 = nullptr;
    QPushButton* Button1 = nullptr;

public slots:
    void FormShow();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    settings::Settings& settings_;
    ui::InputMethods& inputMethods_;
};

} // namespace velmo::dialogs
