#pragma once

#include "insights/DeliveryInsights.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QGridLayout;
class QVBoxLayout;
class TileGrid;
namespace kit {
class Label;
}

// The overview's three sections that explain the window's delivery numbers: whether the goals are
// on track, what changed against the period before, and how large and how rushed the merged pull
// requests were. Plain views over the values they are given; a click only asks to open something.

//! One card per goal; a card with a drill asks for it.
class GoalsSection final : public QWidget
{
    Q_OBJECT

public:
    explicit GoalsSection(QWidget *parent = nullptr);
    void setResults(const QList<GoalResult> &results);
    //! "1 of 3 on track"
    QString headerCount() const;
    //! The cards' texts, in order, for tests: name, then "actual against target", then "Was …".
    QStringList cardTexts() const;
    //! Presses the card at `index`, as a click does.
    void press(int index);

Q_SIGNALS:
    void drillRequested(GoalDrill drill);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeCards();

    int m_columns = 0;
    kit::Label *m_count = nullptr;
    QGridLayout *m_grid = nullptr;
    QList<GoalResult> m_results;
    QList<QWidget *> m_cards;
};

class WhatChangedSection final : public QWidget
{
    Q_OBJECT

public:
    explicit WhatChangedSection(QWidget *parent = nullptr);
    void setExplanation(const DeliveryExplanation &explanation, const QString &previousPhrase);
    //! The rows' texts, "Nothing moved much." when there are none.
    QStringList rows() const;
    //! Each row's symbol name.
    QStringList symbols() const;

private:
    kit::Label *m_against = nullptr;
    std::optional<DeliveryExplanation> m_shown;
    QVBoxLayout *m_rows = nullptr;
    QStringList m_texts;
    QStringList m_symbols;
};

class SizeRiskSection final : public QWidget
{
    Q_OBJECT

public:
    explicit SizeRiskSection(QWidget *parent = nullptr);
    void setMetrics(const OrgMetrics &metrics);
    TileGrid *tiles() const { return m_tiles; }
    QStringList riskTexts() const;
    QStringList largestTexts() const;
    void pressLargest(int index);

Q_SIGNALS:
    void pullRequestRequested(const MetricPullRequest &pr);

private:
    TileGrid *m_tiles = nullptr;
    QVBoxLayout *m_risks = nullptr;
    QVBoxLayout *m_largest = nullptr;
    QWidget *m_largestBox = nullptr;
    QList<insights::RiskRow> m_riskRows;
    QList<insights::LargestRow> m_largestRows;
    bool m_filled = false;
};
