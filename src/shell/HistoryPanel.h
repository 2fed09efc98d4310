#pragma once

#include "History.h"

#include <QDate>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmo::shell {

// The history's panel: the timeline of the pack's writes, newest first (when, what, label,
// records), a filter over it, the records and keys before and after of the chosen entry, and the
// buttons that take an entry back, add a mark and go back to one. It only shows: what the
// buttons ask for goes out by its signals.
class HistoryPanel : public QWidget {
    Q_OBJECT
public:
    // `recordsOf` reads an entry's records when it is chosen.
    explicit HistoryPanel(
        std::function<std::vector<records::HistoryRecord>(std::int64_t)> recordsOf,
        QWidget* parent = nullptr);

    // The entries, newest first; the chosen one stays chosen while it is among them.
    void showEntries(const std::vector<records::HistoryEntry>& entries, const QString& note);
    // The chosen entry (none when nothing is chosen or the filter hides it).
    [[nodiscard]] std::optional<records::HistoryEntry> chosenEntry() const;
    void focusTimeline();

    [[nodiscard]] QTreeWidget* timeline() const { return timeline_; }

    // The words of what made a write, as the timeline shows them.
    [[nodiscard]] static QString whatText(records::HistoryWhat what);
    // A time of the history (UTC, ISO 8601) in local time, as people say it.
    [[nodiscard]] static QString whenText(const std::string& when);
    [[nodiscard]] static QString whenText(const std::string& when, const QDate& today);

signals:
    void takeBackRequested(const records::HistoryEntry& entry);
    void addMarkRequested();
    void backToMarkRequested(const records::HistoryEntry& mark);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFilter();
    void showChosen();
    void activate(QTreeWidgetItem* item);

    std::function<std::vector<records::HistoryRecord>(std::int64_t)> recordsOf_;
    std::vector<records::HistoryEntry> entries_;
    QLineEdit* filter_ = nullptr;
    QLabel* note_ = nullptr;
    QTreeWidget* timeline_ = nullptr;
    QTreeWidget* details_ = nullptr;
    QPushButton* takeBackButton_ = nullptr;
    QPushButton* addMarkButton_ = nullptr;
    QPushButton* backButton_ = nullptr;
};

} // namespace velmo::shell
