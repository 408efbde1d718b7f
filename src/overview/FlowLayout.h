#pragma once

#include <QLayout>
#include <QList>
#include <QWidget>

//! A layout that sets its items side by side from the leading edge at their ideal sizes and wraps
//! onto a new line (6 points below) when the next one would cross the trailing edge, like words.
//! An item wider than the line stands alone and overflows.
class FlowLayout final : public QLayout
{
public:
    explicit FlowLayout(double spacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    double itemSpacing() const { return m_spacing; }

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QSizeF> idealSizes() const;

    QList<QLayoutItem *> m_items;
    double m_spacing;
};

//! The overview's legend: its entries in the order given, wrapped into as many lines as the width
//! needs by a FlowLayout 14 points apart, with no frame, background or insets of its own.
class FlowLegend final : public QWidget
{
public:
    explicit FlowLegend(QWidget *parent = nullptr);

    //! Appends `entry` after the entries already shown; the legend takes it over.
    void addEntry(QWidget *entry);
    FlowLayout *flow() const { return m_flow; }

private:
    FlowLayout *m_flow;
};
