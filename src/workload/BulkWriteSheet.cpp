/*
 * Shows the rows of a bulk write, lets the user start and stop the run, and reports how it went.
 * The BulkWrite object holds the rows, their states and the phase; the sheet keeps no copy and
 * reads them again whenever one of its signals arrives. Button presses go the other way, to run()
 * or requestStop(). What the close button does therefore depends on the run's phase at the moment
 * of the press, not on the button's text.
 */
#include "workload/BulkWriteSheet.h"

#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "platform/Theme.h"
#include "ui/Kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString stateMark(BulkWrite::RowState state)
{
    switch (state) {
    case BulkWrite::RowState::Waiting:
        return QStringLiteral("○");
    case BulkWrite::RowState::Writing:
        return QStringLiteral("…");
    case BulkWrite::RowState::Written:
        return QStringLiteral("✓");
    case BulkWrite::RowState::Failed:
        return QStringLiteral("✕");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a state is added without a mark.
    return {};
}

} // namespace

BulkWriteSheet::BulkWriteSheet(QString title, QString explanation, QString action, QList<BulkWrite::Row> rows,
                               BulkWrite::Perform perform, std::function<void()> onClose, QWidget *parent)
    : QDialog(parent)
    , m_onClose(std::move(onClose))
{
    // `rows` and `perform` are moved from here, so everything below must ask m_run->rows()
    // instead. As a child of the sheet, the run is destroyed with it.
    m_run = new BulkWrite(std::move(rows), std::move(perform), this);
    setFixedWidth(560);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    m_title = kit::label(title, TextStyle::Title3);
    column->addWidget(m_title);
    column->addWidget(kit::label(explanation, TextStyle::Body, ThemeColor::TextSecondary)->wrapping());
    m_rows = new QListWidget(this);
    m_rows->setMinimumHeight(120);
    m_rows->setMaximumHeight(360);
    m_rows->setSelectionMode(QAbstractItemView::NoSelection);
    column->addWidget(m_rows);

    auto *buttons = new QHBoxLayout;
    m_progress = new QProgressBar(this);
    m_progress->setFixedWidth(160);
    m_progress->setRange(0, int(m_run->rows().size()));
    m_progress->setTextVisible(false);
    m_progress->hide();
    buttons->addWidget(m_progress);
    m_count = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this);
    m_count->hide();
    buttons->addWidget(m_count);
    m_summary = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this);
    m_summary->hide();
    buttons->addWidget(m_summary, 1);
    buttons->addStretch(1);
    m_close = new QPushButton(QStringLiteral("Cancel"), this);
    // A dialog's push buttons are auto-default, so with the focus here Enter would cancel instead
    // of starting the action.
    m_close->setAutoDefault(false);
    buttons->addWidget(m_close);
    m_action = new QPushButton(action, this);
    m_action->setDefault(true);
    m_action->setEnabled(!m_run->rows().isEmpty());
    buttons->addWidget(m_action);
    column->addLayout(buttons);
    // rowChanged() writes to the list item, the progress bar and the count, so it can run only
    // after all three exist and the row's item has been added.
    for (int i = 0; i < m_run->rows().size(); ++i) {
        m_rows->addItem(QString());
        rowChanged(i);
    }

    connect(m_action, &QPushButton::clicked, this, &BulkWriteSheet::start);
    connect(m_close, &QPushButton::clicked, this, &BulkWriteSheet::closePressed);
    connect(m_run, &BulkWrite::rowChanged, this, &BulkWriteSheet::rowChanged);
    connect(m_run, &BulkWrite::phaseChanged, this, &BulkWriteSheet::phaseChanged);
}

QString BulkWriteSheet::titleText() const
{
    return m_title->text();
}

QString BulkWriteSheet::rowText(int row) const
{
    return m_rows->item(row)->text();
}

QString BulkWriteSheet::progressText() const
{
    // isHidden() tells whether the label itself was hidden. isVisible() would also be false while
    // the sheet is not on screen.
    return m_count->isHidden() ? QString() : m_count->text();
}

QString BulkWriteSheet::summaryText() const
{
    return m_summary->isHidden() ? QString() : m_summary->text();
}

// QDialog calls this for Escape and also when the window is closed, so returning early here keeps
// the sheet open in both cases.
void BulkWriteSheet::reject()
{
    // Escape cancels before the run and closes after it; while writes run only "Stop" stops them.
    const BulkWrite::Phase phase = m_run->phase();
    if (phase == BulkWrite::Phase::Writing || phase == BulkWrite::Phase::Stopping)
        return;
    closePressed();
}

void BulkWriteSheet::start()
{
    // The click returns without waiting for the run; progress reaches the sheet through the two
    // signals connected in the constructor.
    async::detach(m_run->run(), lcApp(), QStringLiteral("writing the rows of a sheet to GitHub"));
}

void BulkWriteSheet::closePressed()
{
    switch (m_run->phase()) {
    case BulkWrite::Phase::Writing:
        // Asks for a stop and leaves the sheet open; closing takes another press once the phase is
        // Finished.
        m_run->requestStop();
        return;
    case BulkWrite::Phase::Stopping:
        return;
    case BulkWrite::Phase::Ready:
    case BulkWrite::Phase::Finished:
        break;
    }
    // done() is called directly because reject() is overridden to come back here and would
    // recurse. The result is Rejected after a finished run too, so it does not tell whether
    // anything was written.
    QDialog::done(QDialog::Rejected);
    if (m_onClose)
        m_onClose();
}

void BulkWriteSheet::rowChanged(int row)
{
    const BulkWrite::Row &value = m_run->rows().at(row);
    QString text = stateMark(m_run->state(row)) + u' ' + value.title + QStringLiteral(" — ") + value.detail;
    QListWidgetItem *item = m_rows->item(row);
    if (m_run->state(row) == BulkWrite::RowState::Failed) {
        text += u'\n' + m_run->error(row);
        item->setForeground(theme::color(ThemeColor::Red));
    }
    item->setText(text);
    m_progress->setValue(m_run->handled());
    // With 2 of 5 rows handled this reads "2 of 5" and the bar stands at 2 in its range of 0 to 5.
    m_count->setText(QStringLiteral("%1 of %2").arg(m_run->handled()).arg(m_run->rows().size()));
}

void BulkWriteSheet::phaseChanged()
{
    const BulkWrite::Phase phase = m_run->phase();
    const bool writing = phase == BulkWrite::Phase::Writing || phase == BulkWrite::Phase::Stopping;
    m_progress->setVisible(writing);
    m_count->setVisible(writing);
    // No phase change leads back to a state where the action may be pressed, so it is disabled for
    // good at the first one.
    m_action->setEnabled(false);
    switch (phase) {
    case BulkWrite::Phase::Ready:
        break;
    case BulkWrite::Phase::Writing:
        m_close->setText(QStringLiteral("Stop"));
        break;
    case BulkWrite::Phase::Stopping:
        m_close->setText(QStringLiteral("Stopping"));
        m_close->setEnabled(false);
        break;
    case BulkWrite::Phase::Finished:
        m_action->hide();
        m_close->setText(QStringLiteral("Done"));
        m_close->setEnabled(true);
        // The action button was the default and is now hidden, so Enter is handed to "Done".
        m_close->setDefault(true);
        m_summary->setText(m_run->summary());
        kit::setTextColor(m_summary, m_run->summaryIsFailure() ? ThemeColor::Red : ThemeColor::TextSecondary);
        m_summary->show();
        break;
    }
}
