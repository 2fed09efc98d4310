#pragma once

#include "PackSearch.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmo::shell {

// Where a hit lies in the editor's text of its record: the line (from 0) and the span in UTF-16
// units within it.
struct HitPlace {
    records::RecordId id;
    int line = 0;
    int start = 0;
    int length = 0;
};

// 在数据包中查找: a text, or a regular expression, searched in every record of the pack as the
// editor shows it; one row per hit (inner file, number, name, line, column, the line around the
// hit). Enter or a double click on a row asks the window to open that record with the hit
// selected. The search runs on threads of its own, which hold the pack only while they read a
// window of its records, and the hits are listed as they come. Esc, 停止 and closing the window
// stop a search at once.
class PackSearchPanel : public QWidget {
    Q_OBJECT

public:
    // How the search's threads read the window's pack (made on the window's thread, which
    // throws when there is none).
    using Read = std::function<records::PackReader()>;
    using Open = std::function<void(const HitPlace&)>;

    PackSearchPanel(Read read, Open open, QWidget* parent = nullptr);
    ~PackSearchPanel() override;

    // The query field, focused with its text selected.
    void focusQuery();
    // Starts a search for what the fields say (also Enter in the query field), ending one that
    // runs; a query that cannot be searched for is told in the summary.
    void findAll();
    // Ends the search that runs, keeping the hits listed so far.
    void stop();
    [[nodiscard]] bool searching() const { return searching_; }
    [[nodiscard]] QTreeWidget* hits() const { return hits_; }
    [[nodiscard]] QString summary() const;

    // More hits than this are not listed (the summary says so).
    static constexpr int kMostHits = 5000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void arrangeControls();
    void openHit(QTreeWidgetItem* row);
    void showSummary(const QString& text);
    void addHits(const std::vector<records::SearchHit>& batch);
    void finish(int generation, records::SearchEnd end, const QString& failure);
    void setSearching(bool searching);

    Read read_;
    Open open_;
    QLineEdit* queryField_ = nullptr;
    QCheckBox* regexBox_ = nullptr;
    QCheckBox* ignoreCaseBox_ = nullptr;
    QCheckBox* formsBox_ = nullptr;
    QPushButton* findButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QAction* stopAction_ = nullptr;
    QLabel* summaryLabel_ = nullptr;
    QTreeWidget* hits_ = nullptr;
    bool searching_ = false;
    int generation_ = 0; // the search whose hits are listed; earlier ones' late batches are dropped
    std::jthread worker_; // last: stopped and joined before the widgets go
};

} // namespace velmo::shell
