#pragma once

#include "github/RateLimit.h"
#include "storage/SyncActivity.h"

#include <QHash>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <limits>
#include <memory>
#include <optional>

class QVariantAnimation;
class QVBoxLayout;
class RowListView;
class SyncRunSection;
class SyncStepsModel;

//! The sync runs of one organisation, as the sync footer's panel lists them: one section per run
//! in the order given, or "Nothing synced yet this session.". No scrolling: as tall as its content.
class SyncPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit SyncPanel(QWidget *parent = nullptr);

    //! Shows these runs; sections of runs already shown are kept (a run is known by its id).
    void setRuns(QList<std::shared_ptr<SyncRun>> runs);
    const QList<std::shared_ptr<SyncRun>> &runs() const { return m_runs; }

    QList<SyncRunSection *> sections() const { return m_sections; }
    //! The line shown when there are no runs; hidden otherwise.
    QLabel *emptyLabel() const { return m_empty; }
    //! A sentence above the runs about every sync (why nothing is sent now), wrapped whole; none
    //! hides it.
    void setNotice(std::optional<QString> notice);
    //! The notice's label; hidden without one.
    QLabel *noticeLabel() const { return m_notice; }

Q_SIGNALS:
    //! The natural height may have changed.
    void contentChanged();

private:
    QVBoxLayout *m_layout = nullptr;
    QLabel *m_notice = nullptr;
    QLabel *m_empty = nullptr;
    QList<std::shared_ptr<SyncRun>> m_runs;
    QList<SyncRunSection *> m_sections;
};

//! A label that shows at most a number of lines of its wrapped text, the last one ending in "…"
//! when the text does not fit.
class ClampedLabel final : public QWidget
{
    Q_OBJECT

public:
    //! No limit: the text shows whole, over as many lines as it takes.
    static constexpr int allLines = std::numeric_limits<int>::max();

    ClampedLabel(int maxLines, QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return m_text; }
    //! How many lines the text takes at the current width, before clamping.
    int lineCount() const;
    //! How many lines are drawn.
    int shownLineCount() const;
    //! The lines as drawn at the current width, the last one cut with "…" when more follows.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int linesAt(int width) const;

    QString m_text;
    int m_maxLines;
};

//! One run: its steps as a painted list (SyncStepsModel), "Nothing to fetch" when it has none, and
//! its failure in red. Follows its run as it changes. A step's row shows its state icon (a spinner
//! while it runs), its title and its count, over a highlight as wide as its progress while it runs
//! (eased towards a new progress while shown); its help tells the step's details.
class SyncRunSection final : public QWidget
{
    Q_OBJECT

public:
    explicit SyncRunSection(std::shared_ptr<SyncRun> run, QWidget *parent = nullptr);

    const std::shared_ptr<SyncRun> &run() const { return m_run; }
    SyncStepsModel *model() const { return m_model; }
    RowListView *list() const { return m_list; }
    //! "Nothing to fetch"; hidden while the run has steps.
    QLabel *emptyLabel() const { return m_empty; }
    //! The failure text, wrapped over every line it takes, with the whole text as its help as well;
    //! hidden without one.
    ClampedLabel *failureLabel() const { return m_failureText; }
    bool showsFailure() const;
    //! The share of the row of step `id` the highlight covers now.
    double shownFraction(const QString &id) const { return m_shownFractions.value(id); }
    //! The spoke of the running steps' spinners that is brightest now.
    int spinnerStep() const;

Q_SIGNALS:
    void contentChanged();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    //! Moves each step's highlight towards its progress and keeps the spinners turning while a
    //! step runs.
    void followSteps();
    //! Repaints the rows of the steps whose highlight moved, or only their spinners: a frame of
    //! either changes a few pixels, and the list's whole viewport was painted and flushed for it.
    void updateRows(const QList<QString> &ids, bool spinnersOnly);

    std::shared_ptr<SyncRun> m_run;
    SyncStepsModel *m_model = nullptr;
    RowListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_failure = nullptr;
    ClampedLabel *m_failureText = nullptr;
    QHash<QString, double> m_shownFractions;
    QHash<QString, QVariantAnimation *> m_highlights;
    //! The spinners' clock, followed while a step runs in sight.
    QMetaObject::Connection m_spinnerTicks;
    QList<QString> m_running;
};

//! The GraphQL budget left and when it renews ("87% · 42m"), orange while it is low.
class RateLimitBadge final : public QLabel
{
    Q_OBJECT

public:
    explicit RateLimitBadge(QWidget *parent = nullptr);

    //! Shows the reading as of now; call again to follow the clock.
    void setRateLimit(const RateLimit &reading);
    bool isLow() const { return m_low; }

private:
    bool m_low = false;
};
