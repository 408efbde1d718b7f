#pragma once

#include "issues/ItemSelections.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>

class QAbstractItemModel;
class QWidget;

#include <functional>
#include <optional>

//! What the review feature shows in the pull-request views, provided through the shell: how far
//! Claude's review of a pull request has come, as the tables of pull requests show it in their
//! "Claude" column (the feature says when any badge may read differently), and the "Review with
//! Claude" button of a pull request's window. Without it the column stays empty and the window
//! has no button.
class ReviewBadges final : public QObject
{
    Q_OBJECT

public:
    struct Badge
    {
        QString label;
        QColor color;
        //! The name of its symbol.
        QString symbol;
    };

    //! The badge of a pull request by its node id; none without a review session.
    std::function<std::optional<Badge>(const QString &pullRequestId)> status;
    //! Opens the review session of a pull request and shows the sessions window.
    std::function<void(const QString &pullRequestId)> open;

    //! The button that starts or opens the pull request's review; unset: none.
    std::function<QWidget *(const PullRequestReference &reference, QWidget *parent)> makeButton;

    inline static const QString helpText = QStringLiteral("Open Claude's review of this PR");

    //! What a table's "Claude" cell of the pull request holds for `role`: the label drawn as a
    //! capsule (`tablecells`), its colour, symbol and help; none for other roles (an empty label
    //! for none).
    std::optional<QVariant> cell(const QString &pullRequestId, int role) const;
    //! Redraws `column` of every row of a table of sections (top-level rows holding the table's
    //! rows) whenever a badge may read differently, for as long as both live.
    void follow(QAbstractItemModel *model, int column) const;

Q_SIGNALS:
    void changed();
};
