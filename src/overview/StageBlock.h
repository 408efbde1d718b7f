#pragma once

#include "overview/DeliveryTiles.h"

#include <QList>
#include <QWidget>

#include <QPushButton>

class FlowLegend;
namespace kit {
class Label;
}

//! The stage bar: one rounded segment per stage in the stage's colour, sized by its median's part
//! of their total, 2 points apart, each naming its stage and median on hover.
class StageBar final : public QWidget
{
    Q_OBJECT

public:
    explicit StageBar(QWidget *parent = nullptr);

    void setStages(const QList<deliverytiles::StageEntry> &stages);
    //! The segments as drawn now.
    QList<QRectF> segments() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QList<deliverytiles::StageEntry> m_stages;
};

//! One stage of the legend: its swatch, its title, and its number in digits of one width and the
//! secondary colour, 5 points apart; a click anywhere on it opens the stage's drill. The button's
//! own text (title and number) is what it reads out; it draws only its parts.
class StageLegendEntry final : public QPushButton
{
    Q_OBJECT

public:
    explicit StageLegendEntry(QWidget *parent = nullptr);

    void setStage(const deliverytiles::StageEntry &stage);
    const kit::Label *titleLabel() const { return m_title; }
    const kit::Label *valueLabel() const { return m_value; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_swatch = nullptr;
    kit::Label *m_title = nullptr;
    kit::Label *m_value = nullptr;
};

//! "Where cycle time goes": the heading, the stage bar, a wrapping legend whose entries open each
//! stage's drill-down, and what the bars mean.
class StageBlock final : public QWidget
{
    Q_OBJECT

public:
    explicit StageBlock(QWidget *parent = nullptr);

    void setStages(const QList<deliverytiles::StageEntry> &stages);
    StageBar *bar() const { return m_bar; }
    const QList<StageLegendEntry *> &legendEntries() const { return m_entries; }

Q_SIGNALS:
    void activated(const MetricDrill &drill);

private:
    QList<deliverytiles::StageEntry> m_stages;
    StageBar *m_bar = nullptr;
    FlowLegend *m_legend = nullptr;
    QList<StageLegendEntry *> m_entries;
};
