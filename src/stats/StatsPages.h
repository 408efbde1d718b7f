#pragma once

#include "stats/StatsTables.h"

#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class MetricsStore;
class MetricsSyncIndicator;
class OrgConfigStore;
class Preferences;
class QFrame;
class QScrollArea;
class QStackedLayout;
class StatsTable;

namespace kit {
class Label;
}

//! A small info button that opens a guide to a table's columns: their groups, each column with
//! what it means, and a closing remark.
class ColumnGuideButton final : public QToolButton
{
    Q_OBJECT
public:
    explicit ColumnGuideButton(ColumnGuide guide, QWidget *parent = nullptr);

    const ColumnGuide &guide() const { return m_guide; }
    bool isShowing() const;
    //! The open guide, or null.
    QFrame *popover() const { return m_popover; }

private:
    void toggle();

    ColumnGuide m_guide;
    QFrame *m_popover = nullptr;
};

//! The people or repository stats page: the table of the window's delivery numbers, or while there
//! are none the progress row, the people page's failure with a retry, or "No metrics yet."; the
//! table fades while a sync runs; "Updating" and the column guide stand at the top.
class StatsPage final : public QWidget
{
    Q_OBJECT
public:
    enum class Kind : quint8 { People, Repositories };

    struct Inputs
    {
        Kind kind = Kind::People;
        MetricsStore &store;
        OrgConfigStore &configs;
        Preferences &preferences;
        QString org;
        QString windowId;
        //! Opens a row's drill-down: a person's login or a repository's full name.
        std::function<void(const QString &id)> open;
        //! Adds the items that open a row's drill-down elsewhere (a new tab or window), if any.
        std::function<void(QMenu &menu, const QString &id)> openElsewhere;
        //! Asks for a forced metrics sync of `days` (the people page's retry).
        std::function<void(const QString &org, qint64 days)> retry;
    };

    explicit StatsPage(Inputs inputs, QWidget *parent = nullptr);

    //! The window's numbers, or none while there are none.
    void setMetrics(std::shared_ptr<const OrgMetrics> metrics);
    //! The row to mark as chosen (the drill open beside the page); none marks nothing.
    void setSelectedID(std::optional<QString> id);

    //! "table", "progress", "error" or "empty".
    QString state() const;
    QString progressText() const;
    bool showsScopeCaption() const;
    bool showsUpdating() const;
    double tableOpacity() const;
    StatsTable *table() const { return m_table; }
    ColumnGuideButton *guideButton() const { return m_guide; }
    QWidget *banner() const { return m_banner; }
    //! The scroll area the page's content stands in.
    QScrollArea *scrollArea() const { return m_scroll; }

private:
    void refresh();

    Inputs m_in;
    std::shared_ptr<const OrgMetrics> m_metrics;
    QStackedLayout *m_stack = nullptr;
    StatsTable *m_table = nullptr;
    kit::Label *m_caption = nullptr;
    kit::Label *m_progress = nullptr;
    kit::Label *m_empty = nullptr;
    QWidget *m_bannerHolder = nullptr;
    QWidget *m_banner = nullptr;
    MetricsSyncIndicator *m_updating = nullptr;
    ColumnGuideButton *m_guide = nullptr;
    std::optional<StatsSort> m_sort;
    QScrollArea *m_scroll = nullptr;
};
