#pragma once

#include <QString>
#include <QWidget>

class MetricsStore;
class QGraphicsOpacityEffect;
class QPropertyAnimation;

//! "Updating" with a small spinner while the metrics of `org` are syncing, for the toolbars of the
//! stats tables and the metric drill-downs; nothing otherwise. It follows the store by itself and
//! fades in and out rather than jumping.
class MetricsSyncIndicator final : public QWidget
{
    Q_OBJECT

public:
    MetricsSyncIndicator(const MetricsStore &store, QString org, QWidget *parent = nullptr);

    //! Follows `org` from now on (a window that switches organisation keeps its toolbar).
    void setOrg(QString org);

    //! Whether it stands for a sync under way (it may still be fading in).
    bool isShowingSync() const { return m_syncing; }
    //! The opacity it is drawn at now.
    double opacity() const;

private:
    void follow();

    const MetricsStore &m_store;
    QString m_org;
    bool m_syncing = false;
    QGraphicsOpacityEffect *m_effect = nullptr;
    QPropertyAnimation *m_fade = nullptr;
};
