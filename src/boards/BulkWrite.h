#pragma once

#include "foundation/Async.h"
#include "foundation/Errors.h"
#include "github/GitHubAPI.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

//! A run of writes to GitHub, one row at a time in order, each awaited before the next: a row
//! becomes written or failed (with the error's sentence) and a failure never stops the run. A stop
//! is honoured before the next row; the row under way finishes. Main thread only.
class BulkWrite final : public QObject
{
    Q_OBJECT

public:
    struct Row
    {
        //! The key of the row's state.
        QString id;
        QString title;
        QString detail;
    };
    enum class RowState : quint8 { Waiting, Writing, Written, Failed };
    enum class Phase : quint8 { Ready, Writing, Stopping, Finished };
    //! Writes one row; throws on failure.
    using Perform = std::function<QCoro::Task<>(const Row &row)>;

    BulkWrite(QList<Row> rows, Perform perform, QObject *parent = nullptr);

    const QList<Row> &rows() const { return m_rows; }
    RowState state(int row) const { return m_states.at(row); }
    //! The failed row's sentence; empty otherwise.
    QString error(int row) const { return m_errors.at(row); }
    Phase phase() const { return m_phase; }
    int handled() const { return m_written + m_failed; }
    int written() const { return m_written; }
    int failed() const { return m_failed; }
    bool stopped() const { return m_stopped; }

    //! Writes every row; ends when the run has finished (or stopped). Does nothing once started.
    QCoro::Task<> run();
    //! Asks the run to stop before its next row.
    void requestStop();

    //! What the finished run says: "Done on GitHub.", "All 3 done on GitHub.", "1 done, 1 failed.",
    //! "Stopped: 1 done, 2 not written." and the like; empty before the end.
    QString summary() const;
    //! Whether the summary speaks of a failure (shown in red).
    bool summaryIsFailure() const { return m_failed > 0; }

Q_SIGNALS:
    void rowChanged(int row);
    void phaseChanged();

private:
    void setPhase(Phase phase);

    QList<Row> m_rows;
    Perform m_perform;
    QList<RowState> m_states;
    QStringList m_errors;
    Phase m_phase = Phase::Ready;
    int m_written = 0;
    int m_failed = 0;
    bool m_stopRequested = false;
    bool m_stopped = false;
};
