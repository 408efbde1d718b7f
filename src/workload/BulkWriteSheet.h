#pragma once

#include "workload/BoardAdd.h"

#include <QDialog>

#include <functional>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

//! The confirmation sheet of a run of writes to GitHub: its title, what it does and the rows, then
//! each row's state as the run goes (a failed row with its sentence), the progress, and what the run
//! came to. "Cancel" before the run, "Stop" and "Stopping" during it, "Done" after; it cannot be
//! closed otherwise while writes run.
class BulkWriteSheet final : public QDialog
{
    Q_OBJECT

public:
    BulkWriteSheet(QString title, QString explanation, QString action, QList<BulkWrite::Row> rows,
                   BulkWrite::Perform perform, std::function<void()> onClose, QWidget *parent = nullptr);

    BulkWrite &run() const { return *m_run; }
    QPushButton *actionButton() const { return m_action; }
    //! "Cancel", "Stop", "Stopping" or "Done".
    QPushButton *closeButton() const { return m_close; }
    QString titleText() const;
    //! The row's line as shown: its title, detail and, when it failed, the sentence.
    QString rowText(int row) const;
    QString progressText() const;
    QString summaryText() const;

protected:
    void reject() override;

private:
    void start();
    void closePressed();
    void rowChanged(int row);
    void phaseChanged();

    BulkWrite *m_run = nullptr;
    std::function<void()> m_onClose;
    QLabel *m_title = nullptr;
    QListWidget *m_rows = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_action = nullptr;
};
