#pragma once

#include "WindowSession.h"

#include <QObject>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace velmo::shell {

// The record editor: the item list and the period lists that choose a record, opening the pack,
// loading, saving and fitting the record, the two length labels under the editor and the marks
// of the characters BIG5 cannot hold; the window's title and the editor's empty state say what
// it holds and what to do next.
class RecordEditorFeature : public QObject {
    Q_OBJECT
public:
    explicit RecordEditorFeature(WindowSession& hub);

    [[nodiscard]] QLabel* itemHeading() const { return itemHeading_; }
    [[nodiscard]] QComboBox* itemList() const { return itemList_; }
    [[nodiscard]] QPushButton* openPackButton() const { return openPackButton_; }
    [[nodiscard]] QPushButton* saveButton() const { return saveButton_; }
    [[nodiscard]] QLabel* periodHeading() const { return periodHeading_; }
    [[nodiscard]] QComboBox* periodList() const { return periodList_; }
    [[nodiscard]] QComboBox* periodRecordList() const { return periodRecordList_; }
    // The two length labels under the editor.
    [[nodiscard]] QWidget* lengthRow() const { return lengthRow_; }
    [[nodiscard]] QAction* openPackAction() const { return openPackAction_; }
    [[nodiscard]] QAction* saveAction() const { return saveAction_; }
    [[nodiscard]] QAction* fitAction() const { return fitAction_; }

    // Pack record mode shows the two length labels; INI file mode hides them.
    [[nodiscard]] bool packRecordMode() const;
    [[nodiscard]] int unheldCharacterCount() const { return unheldCount_; }

    void openPack();
    // Opens `name` as "打开PAK包" does once the user has chosen it.
    void openPack(const QString& name);
    void saveChanges();
    // Fits the line holding the caret to the record's length (filler only), as one undo step.
    void fitLength();
    // The pack used last and the settings, when the window is first shown.
    void restoreSession();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void connectControls();
    // Runs one of this feature's commands, and shows the session as it is afterwards.
    void run(const std::function<void()>& command);
    void chooseItem(int entry);
    void choosePeriod(int entry);
    void choosePeriodRecord(int entry);
    void loadEntry(editor::RecordList list, int entry);
    // One save; false when nothing was saved (the user has been told why).
    [[nodiscard]] bool trySave();
    // 补齐长度 inside a command: the caret's line, or the record's filler line; false when
    // nothing was fitted (the message panel says why).
    bool fitCaretLine();
    void showSession();
    void showWhereTheUserIs();
    void showCurrentLength();
    // The least width of the lengths under the editor (the window's least width follows), set
    // as the controls are made, and again once they have the window's font.
    void keepLengthsOnOneLine();

    WindowSession& hub_;
    editor::EditingSession& session_;
    QLabel* itemHeading_ = nullptr;
    QComboBox* itemList_ = nullptr;
    QPushButton* openPackButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QLabel* periodHeading_ = nullptr;
    QComboBox* periodList_ = nullptr;
    QComboBox* periodRecordList_ = nullptr;
    QWidget* lengthRow_ = nullptr;
    QLabel* originalLengthLabel_ = nullptr;
    QLabel* currentLengthLabel_ = nullptr;
    QAction* openPackAction_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* fitAction_ = nullptr;
    int unheldCount_ = 0;
};

} // namespace velmo::shell
