// A page let go of a few widgets a turn: hidden once as it is let go, then deleted over the next
// turns without hiding again what it hid already (a page's first child holds nearly all of it, and
// hiding it again walked the whole page in one turn), and every widget of it is gone at the end.
#include "ui/SlicedTeardown.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>

namespace {

//! Counts the Hide events sent to the widgets it is told of.
class TeardownHideCounter final : public QObject
{
public:
    QSet<const QObject *> watched;
    int hides = 0;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched.contains(object))
            ++hides;
        return QObject::eventFilter(object, event);
    }
};

//! A filter a page puts on one of its widgets that reads another of them, `owner`, at each event (as
//! the bars drawn over a table's viewport read the table): counts the events it was handed once the
//! owner had gone, each of which would have read a deleted widget.
class OwnerReadingFilter final : public QObject
{
public:
    OwnerReadingFilter(QWidget *watched, QWidget *owner, int &afterOwnerWent, QObject *parent)
        : QObject(parent)
        , m_owner(owner)
        , m_afterOwnerWent(afterOwnerWent)
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *) override
    {
        if (!m_owner)
            ++m_afterOwnerWent;
        return false;
    }

private:
    QPointer<QWidget> m_owner;
    int &m_afterOwnerWent;
};

class SlicedTeardownTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_window.resize(400, 600);
        auto *column = new QVBoxLayout(&m_window);
        m_page = new QWidget(&m_window);
        column->addWidget(m_page);
        // A page as they come: one body holding sections of rows of labels.
        auto *pageColumn = new QVBoxLayout(m_page);
        auto *body = new QWidget(m_page);
        pageColumn->addWidget(body);
        auto *sections = new QVBoxLayout(body);
        for (int s = 0; s < 6; ++s) {
            auto *section = new QWidget(body);
            sections->addWidget(section);
            auto *rows = new QVBoxLayout(section);
            for (int r = 0; r < 8; ++r) {
                auto *row = new QWidget(section);
                rows->addWidget(row);
                auto *cells = new QHBoxLayout(row);
                for (int c = 0; c < 3; ++c)
                    cells->addWidget(new QLabel(QStringLiteral("cell %1").arg(c), row));
            }
        }
        for (QWidget *widget : m_page->findChildren<QWidget *>()) {
            m_widgets.append(widget);
            m_counter.watched.insert(widget);
        }
        m_widgets.append(m_page);
        m_counter.watched.insert(m_page);
        qApp->installEventFilter(&m_counter);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }

    //! A turn of the event loop, deferred deletions included (no loop runs them here otherwise).
    static void runTurn()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    void TearDown() override { qApp->removeEventFilter(&m_counter); }

    QWidget m_window;
    QWidget *m_page = nullptr;
    QList<QPointer<QWidget>> m_widgets;
    TeardownHideCounter m_counter;
};

TEST_F(SlicedTeardownTest, APageLetGoOfIsHiddenOnceAndThenDeletedWithoutHidingItAgain)
{
    SlicedTeardown teardown(&m_window);
    teardown.letGo(m_page);
    EXPECT_FALSE(m_page->isVisible());
    // Letting go hides the page and tells each widget of it once.
    EXPECT_EQ(m_counter.hides, m_widgets.size());
    m_counter.hides = 0;

    for (int turn = 0; turn < 1000 && !teardown.isIdle(); ++turn)
        runTurn();
    ASSERT_TRUE(teardown.isIdle());
    EXPECT_EQ(m_counter.hides, 0) << "widgets hidden already were hidden again as they were taken apart";
    for (const QPointer<QWidget> &widget : std::as_const(m_widgets))
        EXPECT_TRUE(widget.isNull());
}

TEST_F(SlicedTeardownTest, AChildWindowOfAPageStaysHiddenAndGoesWithIt)
{
    auto *sheet = new QWidget(m_page, Qt::Window);
    sheet->resize(200, 100);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    const QPointer<QWidget> watched(sheet);
    SlicedTeardown teardown(&m_window);
    teardown.letGo(m_page);
    sheet->hide();
    for (int turn = 0; turn < 1000 && !teardown.isIdle(); ++turn) {
        runTurn();
        if (watched) {
            EXPECT_FALSE(watched->isVisible());
        }
    }
    ASSERT_TRUE(teardown.isIdle());
    EXPECT_TRUE(watched.isNull());
}

// The filters a page puts on its own widgets see nothing of the teardown: a table goes before the
// viewport it held, a section before its rows, and a filter reading the one at the other's events
// would read a deleted widget.
TEST_F(SlicedTeardownTest, AFilterThePageSetOnOneOfItsWidgetsSeesNoEventOnceTheWidgetItReadsIsGone)
{
    struct Case
    {
        const char *name;
        // Makes the filter in the page, counting into `seen`.
        std::function<QObject *(QWidget *page, int &seen)> make;
    };
    const QList<Case> cases = {
        {"bars over a table's viewport, filtering the viewport",
         [](QWidget *page, int &seen) -> QObject * {
             auto *table = new QTableView(page);
             page->layout()->addWidget(table);
             // Drawn over the viewport, as the allowance bars are: a child of it.
             auto *bars = new QWidget(table->viewport());
             return new OwnerReadingFilter(table->viewport(), table, seen, bars);
         }},
        {"a row filtered by its section's parent",
         [](QWidget *page, int &seen) -> QObject * {
             auto *body = new QWidget(page);
             page->layout()->addWidget(body);
             auto *section = new QWidget(body);
             auto *row = new QWidget(section);
             new QLabel(QStringLiteral("cell"), row);
             return new OwnerReadingFilter(row, body, seen, row);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *page = new QWidget(&m_window);
        new QVBoxLayout(page);
        m_window.layout()->addWidget(page);
        int seen = 0;
        const QPointer<QObject> filter(c.make(page, seen));
        page->show();
        QCoreApplication::processEvents();
        SlicedTeardown teardown(&m_window);
        teardown.letGo(page);
        for (int turn = 0; turn < 1000 && !teardown.isIdle(); ++turn)
            runTurn();
        ASSERT_TRUE(teardown.isIdle());
        EXPECT_TRUE(filter.isNull());
        EXPECT_EQ(seen, 0) << "the page's filter was handed events after the widget it reads was deleted";
    }
}

} // namespace
