#pragma once

#include "boards/BulkWrite.h"

#include <QBasicTimer>
#include "ui/HeldSheet.h"

#include <functional>

class BulkWriteRows;
class QLabel;
class QListView;
class QProgressBar;
class QPushButton;

//! The confirmation sheet of a run of writes to GitHub: its title, what it does and the rows, then
//! each row's state as the run goes (a failed row with its sentence in red), the progress, and what
//! the run came to. "Cancel" before the run, "Stop" and "Stopping" during it, "Done" after; it
//! cannot be closed otherwise while writes run. While writing, the next row to write stays centred.
class BulkWriteSheet final : public HeldSheet
{
    Q_OBJECT

public:
    BulkWriteSheet(QString title, QString explanation, QString action, QList<BulkWrite::Row> rows,
                   BulkWrite::Perform perform, std::function<void()> onClose, QWidget *parent = nullptr);
    ~BulkWriteSheet() override;

    BulkWrite &run() const { return *m_run; }
    QPushButton *actionButton() const { return m_action; }
    //! "Cancel", "Stop", "Stopping" or "Done".
    QPushButton *closeButton() const { return m_close; }
    QListView *rowList() const { return m_list; }
    QString titleText() const;
    //! The row's lines as shown: its title, its detail and, when it failed, the sentence.
    QString rowText(int row) const;
    //! The symbol of the row's state: "circle", "progress" (the spinner), "checkmark.circle.fill"
    //! or "xmark.circle.fill".
    QString rowSymbol(int row) const;
    //! "2 of 5" while writing; empty otherwise.
    QString progressText() const;
    QString summaryText() const;
    //! Whether the summary is shown in red.
    bool summaryIsRed() const;

protected:
    bool isHeld() const override;
    //! Escape is the cancel button's key: Stop while writing, nothing once stopping.
    void escapeWhileHeld() override;
    //! Cancel before the run, Done after it.
    void escape() override;
    void timerEvent(QTimerEvent *event) override;

private:
    void start();
    void closePressed();
    void rowChanged(int row);
    void phaseChanged();

    BulkWrite *m_run = nullptr;
    std::function<void()> m_onClose;
    BulkWriteRows *m_model = nullptr;
    QBasicTimer m_spin;
    QLabel *m_title = nullptr;
    QListView *m_list = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_action = nullptr;
};
