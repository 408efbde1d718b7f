/*
 * Builds a tinted bar that shows or hides itself by what the settings store reports about one
 * organisation's team files. The constructor lays out the label and the button and subscribes to
 * the store, and refresh() alone decides text and visibility. The button and the store's change
 * signal both end in that method.
 */
#include "org/UnreadableTeamFilesNotice.h"

#include "org/OrgConfigStore.h"
#include "org/TeamFileProblems.h"
#include "platform/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

UnreadableTeamFilesNotice::UnreadableTeamFilesNotice(OrgConfigStore &configs, QString org,
                                                     std::optional<QString> feature, QWidget *parent)
    : QWidget(parent)
    , m_configs(configs)
    , m_org(std::move(org))
    , m_feature(std::move(feature))
{
    setObjectName(QStringLiteral("unreadableTeamFiles"));
    // A child widget fills its background from the palette only with this on; without it the tint
    // below would not be seen.
    setAutoFillBackground(true);
    QPalette tinted = palette();
    QColor tint = theme::color(ThemeColor::Orange);
    tint.setAlphaF(0.15f);
    tinted.setColor(QPalette::Window, tint);
    setPalette(tinted);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(theme::spacing::medium, theme::spacing::standard, theme::spacing::medium,
                               theme::spacing::standard);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    // Plain text, so that markup characters in a path or a reason show as they are.
    m_text->setTextFormat(Qt::PlainText);
    layout->addWidget(m_text, 1);
    m_writeOver = new QPushButton(QStringLiteral("Write Over Them"), this);
    m_writeOver->setToolTip(QStringLiteral("Let your next change replace these files with the settings shown here"));
    connect(m_writeOver, &QPushButton::clicked, this, [this] {
        m_configs.writeOverUnreadableTeamFiles(m_org);
        refresh();
    });
    layout->addWidget(m_writeOver);

    connect(&m_configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed == m_org)
            refresh();
    });
    refresh();
}

void UnreadableTeamFilesNotice::refresh()
{
    // Every file that did not read is named, as the button writes over all of them.
    const QMap<QString, QString> problems = m_configs.teamFileProblems(m_org);
    // With a feature set, its key alone decides whether the bar shows, yet the text lists every
    // problem: with a and b unreadable, feature a names both and feature c shows nothing.
    const bool shown = m_feature ? problems.contains(*m_feature) : !problems.isEmpty();
    m_text->setText(shown ? orgconfig::unreadableTeamFilesText(problems) : QString());
    setHidden(!shown);
}
