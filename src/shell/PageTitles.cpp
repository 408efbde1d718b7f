#include "shell/PageTitles.h"

#include "shell/DetailSelection.h"

#include <QStringList>

QString PageTitles::personTitle(const QString &login) const
{
    return personNames.value(login, login);
}

QString PageTitles::title(const DetailSelection &selection) const
{
    return selection.title(*this).value_or(selection.describe());
}

namespace pagetitles {

QString lastPiece(const QString &text)
{
    const QStringList pieces = text.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? text : pieces.last();
}

QString itemLabel(const QString &repo, qint64 number)
{
    return repo + u'#' + QString::number(number);
}

} // namespace pagetitles
