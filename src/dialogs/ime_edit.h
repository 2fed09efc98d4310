#pragma once

#include "InputMethods.h"
#include "Settings.h"

#include <QDialog>

class QComboBox;
class QPushButton;

namespace velmo::dialogs {

// The input method window: the installed input methods, and "保存" to take one.
class TFrm_ime_edit : public QDialog {
    Q_OBJECT
public:
    TFrm_ime_edit(shell::Settings& settings, InputMethods& inputMethods, QWidget* parent = nullptr);

    QComboBox* ComboBox1 = nullptr;
    QPushButton* Button1 = nullptr;

public slots:
    void FormShow();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    shell::Settings& settings_;
    InputMethods& inputMethods_;
};

} // namespace velmo::dialogs
