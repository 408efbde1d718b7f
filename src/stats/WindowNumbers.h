#pragma once

#include "metrics/DeliveryReport.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class HiddenStore;
class MetricsStore;
class OrgConfigStore;
class OrgStore;
class Preferences;

//! The delivery numbers of one organisation in a window's metrics window (and team), kept current
//! from the stores as the overview keeps its own: the history, the members and open pull requests
//! of the snapshot, the settings' filters and goals, the hidden people and the window's code. The
//! stats pages and the drill-down columns read numbers() and never compute.
class WindowNumbers final : public QObject
{
    Q_OBJECT
public:
    struct Sources
    {
        MetricsStore &metrics;
        OrgStore &orgs;
        OrgConfigStore &configs;
        HiddenStore &hidden;
        Preferences &preferences;
        //! The window whose metrics window counts; empty: the user's.
        QString windowId;
        //! The team the window narrows to, asked again when teamChanged() is called; null: none.
        std::function<std::optional<Team>()> team;
    };

    WindowNumbers(Sources sources, QString org, QObject *parent = nullptr);

    std::shared_ptr<const OrgMetrics> metrics() const;
    DeliveryReport &report() { return m_report; }
    //! The window's team may be another now.
    void teamChanged();

Q_SIGNALS:
    void numbersChanged();

private:
    void feed();

    Sources m_sources;
    QString m_org;
    DeliveryReport m_report;
};
