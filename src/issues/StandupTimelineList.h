#pragma once

#include "shell/DetailSelection.h"
#include "issues/StandupItem.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class AvatarCache;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kit {
class Label;
class LinkButton;
} // namespace kit

//! One entry of a timeline list: who (their picture, as a button that opens them), the kind's
//! symbol, a title that opens the issue or pull request, what they did and when; for a commits
//! entry, its commits when unfolded.
class StandupTimelineRow final : public QWidget
{
    Q_OBJECT
public:
    StandupTimelineRow(const StandupItem &item, bool showAllCommits, bool showAvatars, bool unfolded,
                       AvatarCache &avatars, QWidget *parent = nullptr);

    const StandupItem &item() const { return m_item; }
    kit::LinkButton *titleButton() const { return m_title; }
    kit::Label *actionLabel() const { return m_action; }
    //! Null without pictures.
    QPushButton *avatarButton() const { return m_avatar; }
    //! "List the commits" / "Fold the commits"; null where no fold is offered.
    QToolButton *foldButton() const { return m_fold; }
    //! The lines of the listed commits; empty while folded.
    const QList<kit::Label *> &commitLabels() const { return m_commits; }

Q_SIGNALS:
    void personClicked(const QString &login);
    void titleClicked(const QUrl &url);
    void foldToggled(const QString &identity);

private:
    StandupItem m_item;
    kit::LinkButton *m_title = nullptr;
    kit::Label *m_action = nullptr;
    QPushButton *m_avatar = nullptr;
    QToolButton *m_fold = nullptr;
    QList<kit::Label *> m_commits;
};

//! Timeline entries, one row each in the order given. A commits entry lists its commits when every
//! commit is to be shown or the reader unfolded it; the fold toggle is offered only on entries of
//! two or more commits while not every commit is shown. Clicking a picture opens the person,
//! clicking a title opens the issue or pull request on GitHub.
class StandupTimelineList final : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        bool showAllCommits = false;
        bool showAvatars = true;
    };

    StandupTimelineList(QString org, QList<StandupItem> items, Options options, AvatarCache &avatars,
                        QWidget *parent = nullptr);

    const QString &org() const { return m_org; }
    const QList<StandupItem> &items() const { return m_items; }
    const QList<StandupTimelineRow *> &rows() const { return m_rows; }
    //! Identities of the entries the reader unfolded.
    const QSet<QString> &unfolded() const { return m_unfolded; }

    void setNavigate(std::function<void(const DetailSelection &)> navigate) { m_navigate = std::move(navigate); }
    void setUrlOpener(std::function<void(const QUrl &)> open) { m_open = std::move(open); }

private:
    void rebuild();

    QString m_org;
    QList<StandupItem> m_items;
    Options m_options;
    AvatarCache &m_avatars;
    QSet<QString> m_unfolded;
    QVBoxLayout *m_layout;
    QList<StandupTimelineRow *> m_rows;
    std::function<void(const DetailSelection &)> m_navigate;
    std::function<void(const QUrl &)> m_open;
};
