/*
 * Shows a spinner with "Updating" while one organisation is syncing, fading it in and out. The
 * store's signal, a change of organisation and construction all lead to follow(), which compares
 * the store's syncing set with the last state shown and starts a fade only when they differ.
 */
#include "metrics/MetricsSyncIndicator.h"

#include "metrics/MetricsStore.h"
#include "platform/Theme.h"
#include "ui/Kit.h"
#include "ui/Spinner.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>

namespace {
constexpr int spacing = 6;
constexpr int smallSpinner = 16;
constexpr int fadeMs = 200;
} // namespace

MetricsSyncIndicator::MetricsSyncIndicator(const MetricsStore &store, QString org, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_org(std::move(org))
    , m_effect(new QGraphicsOpacityEffect(this))
    , m_fade(new QPropertyAnimation(m_effect, "opacity", this))
{
    setObjectName(QStringLiteral("metricsSyncIndicator"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(new Spinner(smallSpinner, this), 0, Qt::AlignVCenter);
    row->addWidget(kit::label(QStringLiteral("Updating"), TextStyle::Callout, ThemeColor::TextSecondary, this), 0,
                   Qt::AlignVCenter);

    m_effect->setOpacity(0);
    kit::drawThroughOnlyWhenSeeThrough(m_effect);
    setGraphicsEffect(m_effect);
    m_fade->setDuration(fadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    // Out of the row once it has faded away, so that an idle toolbar keeps no gap for it.
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        // A fade-in ends here too, and must leave the widget visible.
        if (!m_syncing)
            hide();
    });
    hide();

    connect(&store, &MetricsStore::syncingChanged, this, &MetricsSyncIndicator::follow);
    // A sync already under way sends no signal for its start, so the state is read once here.
    follow();
}

void MetricsSyncIndicator::setOrg(QString org)
{
    if (org == m_org)
        return;
    m_org = std::move(org);
    follow();
}

double MetricsSyncIndicator::opacity() const
{
    return m_effect->opacity();
}

void MetricsSyncIndicator::follow()
{
    const bool syncing = m_store.syncing().contains(m_org);
    // The signal names no organisation; another one's sync must not restart this fade.
    if (syncing == m_syncing)
        return;
    m_syncing = syncing;
    m_fade->stop();
    // Starting from the current opacity avoids a jump: a sync ending at 0.4 fades from 0.4 to 0.
    m_fade->setStartValue(m_effect->opacity());
    m_fade->setEndValue(syncing ? 1.0 : 0.0);
    if (syncing)
        show();
    m_fade->start();
}
