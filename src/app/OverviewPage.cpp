/*
 * Builds a scrollable column with a title, a summary, a fixed notice and a list of people, each
 * shown as a flat button. The constructor lays out the fixed parts once; setContent then compares
 * each new value with the stored one and touches only the widgets whose value differs. A changed
 * people list goes to setPeople, which matches the buttons to it by position. A click passes the
 * button's login to the callback given at construction.
 */
#include "app/OverviewPage.h"

#include "platform/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *styledLabel(TextStyle style, QWidget *parent, ThemeColor colour = ThemeColor::TextPrimary)
{
    auto *label = new QLabel(parent);
    label->setFont(theme::font(style));
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme::color(colour));
    label->setPalette(palette);
    return label;
}

} // namespace

OverviewPage::OverviewPage(std::function<void(const QString &login)> openPerson, QWidget *parent)
    : QScrollArea(parent)
    , m_openPerson(std::move(openPerson))
{
    setObjectName(QStringLiteral("rootPage"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    auto *body = new QWidget(this);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(theme::spacing::xlarge, theme::spacing::large, theme::spacing::xlarge,
                                 theme::spacing::large);
    m_column->setSpacing(theme::spacing::small);
    m_title = styledLabel(TextStyle::LargeTitle, body);
    m_column->addWidget(m_title);
    m_summary = styledLabel(TextStyle::Subheadline, body, ThemeColor::TextSecondary);
    m_column->addWidget(m_summary);
    auto *unavailable = styledLabel(TextStyle::Body, body, ThemeColor::TextTertiary);
    unavailable->setText(QStringLiteral("This page is not available yet."));
    m_column->addWidget(unavailable);
    m_column->addSpacing(theme::spacing::medium);
    m_peopleHeading = styledLabel(TextStyle::Headline, body);
    m_peopleHeading->setText(QStringLiteral("People"));
    // Stays hidden until a non-empty list arrives: setContent skips setPeople when the first list
    // is empty, like the stored one.
    m_peopleHeading->hide();
    m_column->addWidget(m_peopleHeading);
    // The people's buttons go between the heading and this stretch.
    m_column->addStretch(1);
    setWidget(body);
}

void OverviewPage::setContent(Content content)
{
    if (content == m_content)
        return;
    if (content.title != m_content.title)
        m_title->setText(content.title);
    if (content.summary != m_content.summary)
        m_summary->setText(content.summary);
    if (content.people != m_content.people)
        setPeople(content.people);
    // Stored last, since the comparisons above need the old content and setPeople reads the list
    // by reference.
    m_content = std::move(content);
}

// Going from people A, B, C to B, C drops the third button and relabels the first two, so a button
// is tied to a position, not to a person.
void OverviewPage::setPeople(const QList<Person> &people)
{
    QWidget *body = widget();
    m_peopleHeading->setVisible(!people.isEmpty());
    // Buttons are reused in order; only the count difference is made or dropped.
    while (m_people.size() > people.size()) {
        QPushButton *spare = m_people.takeLast();
        // The button remains a child of the body until it is deleted, so its name is cleared to
        // keep a lookup by "person:" and login from finding it.
        spare->setObjectName(QString());
        spare->hide();
        // Later: the click that changed the content may come from this button.
        spare->deleteLater();
    }
    while (m_people.size() < people.size()) {
        auto *button = new QPushButton(body);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 2px 0;"));
        // The login is read at click time because a reused button may stand for someone else by
        // then.
        connect(button, &QPushButton::clicked, this, [this, button] {
            if (m_openPerson)
                m_openPerson(button->property("login").toString());
        });
        // Before the closing stretch.
        m_column->insertWidget(m_column->count() - 1, button);
        m_people.append(button);
    }
    for (qsizetype i = 0; i < people.size(); ++i) {
        QPushButton *button = m_people.at(i);
        const Person &person = people.at(i);
        button->setObjectName(QStringLiteral("person:") + person.login);
        button->setProperty("login", person.login);
        if (button->text() != person.title)
            button->setText(person.title);
    }
}
