/*
 * Works through a list of writes one by one, keeping each row's state and error sentence in lists
 * parallel to the rows. run() goes from Ready to Writing, awaits the given function for each row
 * and ends in Finished; requestStop() can put Stopping in between. Both signals are emitted after
 * the state has changed, so a listener can read the new values at once.
 */
#include "boards/BulkWrite.h"

#include "foundation/AsyncGuard.h"

#include <QPointer>

BulkWrite::BulkWrite(QList<Row> rows, Perform perform, QObject *parent)
    : QObject(parent)
    , m_rows(std::move(rows))
    , m_perform(std::move(perform))
    , m_states(m_rows.size(), RowState::Waiting)
    , m_errors(m_rows.size())
{
}

QCoro::Task<> BulkWrite::run()
{
    if (m_phase != Phase::Ready || m_rows.isEmpty())
        co_return;
    QPointer<BulkWrite> self(this);
    setPhase(Phase::Writing);
    for (int i = 0; i < m_rows.size(); ++i) {
        // A stop asked for during the last row never gets here: every row was handled, so the
        // summary reads as for a full run.
        if (m_stopRequested) {
            m_stopped = true;
            break;
        }
        m_states[i] = RowState::Writing;
        Q_EMIT rowChanged(i);
        std::exception_ptr failure;
        try {
            auto writing = m_perform(m_rows.at(i));
            co_await std::move(writing);
        } catch (...) {
            // The failure is only kept for now. The object may have been destroyed during the
            // await, so self is tested before any member is touched.
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            QString sentence = QStringLiteral("Something went wrong.");
            try {
                std::rethrow_exception(failure);
            } catch (const AppError &error) {
                sentence = error.message();
            } catch (const CancelledError &) {
                sentence = QStringLiteral("Cancelled.");
            } catch (...) {
            }
            m_states[i] = RowState::Failed;
            m_errors[i] = sentence;
            ++m_failed;
        } else {
            m_states[i] = RowState::Written;
            ++m_written;
        }
        Q_EMIT rowChanged(i);
    }
    setPhase(Phase::Finished);
}

void BulkWrite::requestStop()
{
    if (m_phase != Phase::Writing)
        return;
    m_stopRequested = true;
    setPhase(Phase::Stopping);
}

QString BulkWrite::summary() const
{
    if (m_phase != Phase::Finished)
        return {};
    if (m_stopped) {
        // Five rows with two written and one failed leave 5 - 3 = 2: "Stopped: 2 done, 1 failed, 2
        // not written."
        const int notWritten = int(m_rows.size()) - handled();
        QString text = QStringLiteral("Stopped: %1 done").arg(m_written);
        if (m_failed > 0)
            text += QStringLiteral(", %1 failed").arg(m_failed);
        return text + QStringLiteral(", %1 not written.").arg(notWritten);
    }
    if (m_failed > 0)
        return QStringLiteral("%1 done, %2 failed.").arg(m_written).arg(m_failed);
    if (m_rows.size() == 1)
        return QStringLiteral("Done on GitHub.");
    return QStringLiteral("All %1 done on GitHub.").arg(m_rows.size());
}

void BulkWrite::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}
