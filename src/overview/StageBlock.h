#pragma once

#include "overview/DeliveryTiles.h"

#include <QList>
#include <QWidget>

class QPushButton;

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

//! "Where cycle time goes": the heading, the stage bar, a wrapping legend whose entries open each
//! stage's drill-down, and what the bars mean.
class StageBlock final : public QWidget
{
    Q_OBJECT

public:
    explicit StageBlock(QWidget *parent = nullptr);

    void setStages(const QList<deliverytiles::StageEntry> &stages);
    StageBar *bar() const { return m_bar; }
    const QList<QPushButton *> &legendEntries() const { return m_entries; }

Q_SIGNALS:
    void activated(const MetricDrill &drill);

private:
    QList<deliverytiles::StageEntry> m_stages;
    StageBar *m_bar = nullptr;
    QWidget *m_legend = nullptr;
    QList<QPushButton *> m_entries;
};
