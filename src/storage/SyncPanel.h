#pragma once

#include "github/RateLimit.h"
#include "storage/SyncActivity.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class QVariantAnimation;
class QVBoxLayout;
class SyncRunSection;
class SyncStepRow;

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

Q_SIGNALS:
    //! The natural height may have changed.
    void contentChanged();

private:
    QVBoxLayout *m_layout = nullptr;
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
    ClampedLabel(int maxLines, QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return m_text; }
    //! How many lines the text takes at the current width, before clamping.
    int lineCount() const;
    //! How many lines are drawn.
    int shownLineCount() const;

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

//! One run: its steps, "Nothing to fetch" when it has none, and its failure in red. Follows its
//! run as it changes.
class SyncRunSection final : public QWidget
{
    Q_OBJECT

public:
    explicit SyncRunSection(std::shared_ptr<SyncRun> run, QWidget *parent = nullptr);

    const std::shared_ptr<SyncRun> &run() const { return m_run; }
    QList<SyncStepRow *> rows() const { return m_rows; }
    //! "Nothing to fetch"; hidden while the run has steps.
    QLabel *emptyLabel() const { return m_empty; }
    //! The failure text, at most two lines, with the whole text as its help; hidden without one.
    ClampedLabel *failureLabel() const { return m_failureText; }
    bool showsFailure() const;

Q_SIGNALS:
    void contentChanged();

private:
    void refresh();

    std::shared_ptr<SyncRun> m_run;
    QVBoxLayout *m_rowsLayout = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_failure = nullptr;
    ClampedLabel *m_failureText = nullptr;
    QList<SyncStepRow *> m_rows;
};

//! One step: its state icon, its title and its count, over a highlight as wide as its progress
//! while it runs. Its help tells the step's details.
class SyncStepRow final : public QWidget
{
    Q_OBJECT

public:
    explicit SyncStepRow(const SyncStep &step, QWidget *parent = nullptr);

    void setStep(const SyncStep &step);
    const SyncStep &step() const { return m_step; }

    //! The symbol the state icon shows; empty while running (a spinner turns instead).
    QString stateSymbol() const;
    //! The share of the row the highlight is heading for: the step's progress while it runs, 0
    //! otherwise.
    double highlightFraction() const;
    QString titleText() const;
    //! The count as shown; empty when the step has none.
    QString countText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void apply();

    SyncStep m_step;
    QLabel *m_icon = nullptr;
    QWidget *m_spinner = nullptr;
    QWidget *m_title = nullptr;
    QLabel *m_count = nullptr;
    QVariantAnimation *m_highlight = nullptr;
    double m_shownFraction = 0;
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
