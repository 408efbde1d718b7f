#include "issues/StandupTimelineList.h"

#include "org/OrgSelections.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Avatar.h"
#include "ui/Kit.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int avatarSize = 18;
constexpr int symbolSize = 14;

QString timeText(const QDateTime &at)
{
    return QLocale().toString(at.toLocalTime().time(), QLocale::ShortFormat);
}

QString shownName(const Person &person)
{
    if (person.login.isEmpty())
        return person.name.value_or(QString());
    return person.login;
}

} // namespace

StandupTimelineRow::StandupTimelineRow(const StandupItem &item, bool showAllCommits, bool showAvatars, bool unfolded,
                                       AvatarCache &avatars, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, theme::spacing::tiny, 0, theme::spacing::tiny);
    row->setSpacing(theme::spacing::standard);
    row->setAlignment(Qt::AlignLeading | Qt::AlignTop);

    if (showAvatars) {
        m_avatar = new QPushButton(this);
        m_avatar->setObjectName(QStringLiteral("avatarButton"));
        m_avatar->setFlat(true);
        m_avatar->setFixedSize(avatarSize, avatarSize);
        m_avatar->setCursor(Qt::PointingHandCursor);
        m_avatar->setToolTip(shownName(item.person));
        auto *picture = new Avatar(item.person.avatarUrl, avatarSize, avatars, m_avatar);
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_avatar->setEnabled(!item.person.login.isEmpty());
        connect(m_avatar, &QPushButton::clicked, this, [this] { Q_EMIT personClicked(m_item.person.login); });
        row->addWidget(m_avatar, 0, Qt::AlignTop);
    }

    auto *symbol = new QLabel(this);
    symbol->setPixmap(Symbols::icon(StandupItem::symbol(item.kind), theme::color(ThemeColor::TextSecondary))
                          .pixmap(symbolSize, symbolSize));
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto *text = new QVBoxLayout;
    text->setSpacing(theme::spacing::tiny);
    m_title = new kit::LinkButton(kit::outsideName(item.rowTitle(showAllCommits), kit::wholeName), this);
    m_title->setObjectName(QStringLiteral("entryTitle"));
    m_title->setTint(ThemeColor::TextPrimary);
    connect(m_title, &QPushButton::clicked, this, [this] { Q_EMIT titleClicked(m_item.subject.url()); });
    text->addWidget(m_title);

    QString line = shownName(item.person);
    line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + item.action();
    line += QStringLiteral(" · ") + item.subjectReference() + QStringLiteral(" · ") + timeText(item.at);
    m_action = kit::label(line, TextStyle::Caption, ThemeColor::TextSecondary, this);
    m_action->setObjectName(QStringLiteral("entryAction"));
    text->addWidget(m_action);

    if (item.kind == StandupItem::Kind::Commits && (showAllCommits || unfolded)) {
        for (const WorkLogCommit &commit : item.commits) {
            const QString message = commit.message.value_or(QStringLiteral("Commit"));
            auto *label = kit::label(kit::outsideName(message, kit::wholeName) + QStringLiteral(" · ")
                                         + commit.author.value_or(shownName(item.person)) + QStringLiteral(" · ")
                                         + timeText(commit.authoredAt),
                                     TextStyle::Caption, ThemeColor::TextSecondary, this);
            label->setObjectName(QStringLiteral("commitLine"));
            text->addWidget(label);
            m_commits.append(label);
        }
    }
    row->addLayout(text, 1);

    if (item.kind == StandupItem::Kind::Commits && item.commits.size() >= 2 && !showAllCommits) {
        m_fold = new QToolButton(this);
        m_fold->setObjectName(QStringLiteral("foldButton"));
        m_fold->setAutoRaise(true);
        m_fold->setIcon(Symbols::icon(unfolded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down")));
        m_fold->setToolTip(unfolded ? QStringLiteral("Fold the commits") : QStringLiteral("List the commits"));
        connect(m_fold, &QToolButton::clicked, this, [this] { Q_EMIT foldToggled(m_item.identity()); });
        row->addWidget(m_fold, 0, Qt::AlignTop);
    }
}

StandupTimelineList::StandupTimelineList(QString org, QList<StandupItem> items, Options options, AvatarCache &avatars,
                                         QWidget *parent)
    : QWidget(parent)
    , m_org(std::move(org))
    , m_items(std::move(items))
    , m_options(options)
    , m_avatars(avatars)
    , m_layout(new QVBoxLayout(this))
    , m_open([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    rebuild();
}

void StandupTimelineList::rebuild()
{
    qDeleteAll(m_rows);
    m_rows.clear();
    for (const StandupItem &item : std::as_const(m_items)) {
        const bool unfolded = m_unfolded.contains(item.identity());
        auto *row = new StandupTimelineRow(item, m_options.showAllCommits, m_options.showAvatars, unfolded, m_avatars,
                                           this);
        connect(row, &StandupTimelineRow::personClicked, this, [this](const QString &login) {
            if (m_navigate && !login.isEmpty())
                m_navigate(PersonSelection{login});
        });
        connect(row, &StandupTimelineRow::titleClicked, this, [this](const QUrl &url) {
            if (m_open && url.isValid())
                m_open(url);
        });
        connect(row, &StandupTimelineRow::foldToggled, this, [this](const QString &identity) {
            if (!m_unfolded.remove(identity))
                m_unfolded.insert(identity);
            // Rebuilt after the click that asked for it has returned.
            QMetaObject::invokeMethod(this, &StandupTimelineList::rebuild, Qt::QueuedConnection);
        });
        m_layout->addWidget(row);
        m_rows.append(row);
    }
}
