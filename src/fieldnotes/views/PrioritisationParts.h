#pragma once

#include <QString>

class DetailSelection;
class QLabel;
class QLayout;
class QUrl;
class QWidget;

//! What the prioritisation page and its capture panel both draw with.
namespace fieldnotes {

void clearLayout(QLayout *layout);
QString issueText(const QString &repo, qint64 number);
DetailSelection selectionOf(const QString &org, const QString &id, qint64 number, const QString &title,
                            const QString &repo, const QUrl &url);
QWidget *sectionHeader(const QString &title, qsizetype count, QWidget *trailing = nullptr);

//! A section header whose title and count are kept, for a page that updates it in place.
struct SectionHeading
{
    QWidget *widget = nullptr;
    QLabel *title = nullptr;
    QLabel *count = nullptr;
};
SectionHeading sectionHeading(const QString &title, qsizetype count, QWidget *trailing = nullptr);

} // namespace fieldnotes
