#include "app/SnapshotPeoplePage.h"

#include "platform/Theme.h"
#include "ui/Kit.h"
#include "ui/ScrollBars.h"

#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStaticText>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

constexpr int kLinkPadding = 2;

//! A person's line: a flat button that draws its text left-aligned from a laid-out copy that is
//! made again only when the text, or whether it fits, changes. The page lists up to sixty of them,
//! and the style sheet each used to carry made every repaint and resize of the page slow.
class PersonLink final : public QPushButton
{
public:
    explicit PersonLink(QWidget *parent)
        : QPushButton(parent)
    {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        // A button's own policy never lets it narrow below its text: a long line would widen the
        // page past the window rather than be cut.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        m_shown.setTextFormat(Qt::PlainText);
    }

    void setLine(const QString &text)
    {
        if (text == this->text())
            return;
        setText(text);
        m_advance = fontMetrics().horizontalAdvance(text);
        m_laidOutFor = -1;
        updateGeometry();
        update();
    }

    QSize sizeHint() const override { return QSize(m_advance, fontMetrics().height() + 2 * kLinkPadding); }
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    bool event(QEvent *event) override
    {
        // A line cut with "…" shows whole under the pointer.
        if (event->type() == QEvent::ToolTip && m_advance > width()) {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this, rect());
            return true;
        }
        return QPushButton::event(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        layOut();
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawStaticText(QPoint(0, (height() - fontMetrics().height()) / 2), m_shown);
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }

private:
    void layOut()
    {
        // A line that fits is laid out once whatever the width; only a cut one follows it.
        const bool fits = m_advance <= width();
        if (m_laidOutFor == width() || (fits && m_laidOutFor >= m_advance))
            return;
        m_laidOutFor = width();
        const QString shown = fits ? text() : fontMetrics().elidedText(text(), Qt::ElideRight, width());
        if (shown == m_shown.text() && m_prepared)
            return;
        m_shown.setText(shown);
        m_shown.prepare(QTransform(), font());
        m_prepared = true;
    }

    QStaticText m_shown;
    int m_advance = 0;
    int m_laidOutFor = -1;
    bool m_prepared = false;
};

} // namespace

SnapshotPeoplePage::SnapshotPeoplePage(std::function<void(const QString &login)> openPerson, QWidget *parent)
    : QScrollArea(parent)
    , m_openPerson(std::move(openPerson))
{
    setObjectName(QStringLiteral("rootPage"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    kit::flatScrollBars(this);
    auto *body = new QWidget(this);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(theme::spacing::xlarge, theme::spacing::large, theme::spacing::xlarge,
                                 theme::spacing::large);
    m_column->setSpacing(theme::spacing::small);
    // Only a line that can be long wraps: measuring a wrapped label is a text layout on every resize.
    m_title = kit::label(QString(), TextStyle::LargeTitle, ThemeColor::TextPrimary, body);
    m_column->addWidget(m_title);
    m_summary = kit::label(QString(), TextStyle::Subheadline, ThemeColor::TextSecondary, body)->wrapping();
    m_column->addWidget(m_summary);
    m_column->addWidget(
        kit::label(QStringLiteral("This page is not available yet."), TextStyle::Body, ThemeColor::TextTertiary, body));
    m_column->addSpacing(theme::spacing::medium);
    m_peopleHeading = kit::label(QStringLiteral("People"), TextStyle::Headline, ThemeColor::TextPrimary, body);
    m_peopleHeading->hide();
    m_column->addWidget(m_peopleHeading);
    // The people's buttons go between the heading and this stretch.
    m_column->addStretch(1);
    setWidget(body);
}

void SnapshotPeoplePage::setContent(Content content)
{
    if (content == m_content)
        return;
    if (content.title != m_content.title)
        m_title->setText(content.title);
    if (content.summary != m_content.summary)
        m_summary->setText(content.summary);
    if (content.people != m_content.people)
        setPeople(content.people);
    m_content = std::move(content);
}

void SnapshotPeoplePage::setPeople(const QList<Person> &people)
{
    QWidget *body = widget();
    m_peopleHeading->setVisible(!people.isEmpty());
    // Buttons are reused in order; only the count difference is made or dropped.
    while (m_people.size() > people.size()) {
        QPushButton *spare = m_people.takeLast();
        spare->setObjectName(QString());
        spare->hide();
        // Later: the click that changed the content may come from this button.
        spare->deleteLater();
    }
    while (m_people.size() < people.size()) {
        auto *button = new PersonLink(body);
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
        static_cast<PersonLink *>(button)->setLine(person.title);
    }
}
