// The walk driver, offscreen: what it answers about a window's widgets, rows and tabs, and that it
// answers on its socket only when asked to listen, for this user alone.
#include "app/WalkDriver.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocalSocket>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Writes a rectangle as "x y width height", the form a "where" answer is compared with. QRect(10,
// 20, 30, 40) reads "10 20 30 40".
QString rectText(QRect rect)
{
    return QStringLiteral("%1 %2 %3 %4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Only the top left corner is mapped and the size is carried over, so `rect` must be in the
// widget's own coordinates. For a tree row that means passing the viewport, since visualRect
// counts from there.
QRect onScreen(const QWidget *widget, QRect rect)
{
    return {widget->mapToGlobal(rect.topLeft()), rect.size()};
}

//! A window with what the walkthroughs look for: a button with a mnemonic, a picker named as its
//! row's label reads, tabs, a tree of rows, a button below the fold of a scroll area and a hidden one.
struct DriverWindow
{
    DriverWindow()
    {
        window.setWindowTitle(QStringLiteral("Driver window"));
        auto *column = new QVBoxLayout(&window);
        // The ampersand makes W the mnemonic. Requests and replies below spell the text without
        // it: "Open in Window".
        open = new QPushButton(QStringLiteral("Open in &Window"));
        open->setObjectName(QStringLiteral("open"));
        column->addWidget(open);
        column->addWidget(new QLabel(QStringLiteral("Status")));
        status = new QComboBox;
        status->addItems({QStringLiteral("Todo"), QStringLiteral("In Progress")});
        // The label above the picker and the picker itself now both go by "Status", so a request
        // for that label has two candidates. The tests expect the picker.
        status->setAccessibleName(QStringLiteral("Status"));
        column->addWidget(status);
        tabs = new QTabBar;
        tabs->addTab(QStringLiteral("Issue"));
        tabs->addTab(QStringLiteral("Changes 2"));
        column->addWidget(tabs);
        // The tree is Work > (Issues > (All, Mine), Boards). Nothing here expands it, so "All" and
        // "Boards" have no place on screen until a request opens the rows above them.
        auto *work = new QStandardItem(QStringLiteral("Work"));
        auto *issues = new QStandardItem(QStringLiteral("Issues"));
        issues->appendRow(new QStandardItem(QStringLiteral("All")));
        issues->appendRow(new QStandardItem(QStringLiteral("Mine")));
        work->appendRow(issues);
        work->appendRow(new QStandardItem(QStringLiteral("Boards")));
        model.appendRow(work);
        tree = new QTreeView;
        tree->setObjectName(QStringLiteral("sidebar"));
        tree->setHeaderHidden(true);
        tree->setModel(&model);
        column->addWidget(tree);
        area = new QScrollArea;
        // The area is 100 high over content of 1000, and the button stands at 900, so it stays out
        // of sight until the area is scrolled.
        area->setFixedHeight(100);
        auto *content = new QWidget;
        content->setFixedSize(300, 1000);
        finish = new QPushButton(QStringLiteral("Finish Session"), content);
        finish->setObjectName(QStringLiteral("finishSession"));
        // Placed by hand: the button is a child of the content widget, which has no layout to move
        // it.
        finish->move(10, 900);
        area->setWidget(content);
        column->addWidget(area);
        auto *hidden = new QPushButton(QStringLiteral("Hidden"));
        column->addWidget(hidden);
        // Hidden explicitly, which keeps the button hidden when the window is shown: show() brings
        // up only those children that were not hidden by name.
        hidden->hide();
        window.resize(400, 600);
        window.show();
    }

    QWidget window;
    // The view does not own its model, so the model lives here beside the window, while the
    // widgets belong to the window through its layout.
    QStandardItemModel model;
    QPushButton *open = nullptr;
    QComboBox *status = nullptr;
    QTabBar *tabs = nullptr;
    QTreeView *tree = nullptr;
    QScrollArea *area = nullptr;
    QPushButton *finish = nullptr;
};

} // namespace

TEST(WalkDriverTest, SaysWhereANamedOrLabelledWidgetARowOrATabIsOnScreen)
{
    DriverWindow shown;
    // Global positions mean something only once the window is laid out and on screen, so nothing
    // is asked before that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    const QString byTitle = QStringLiteral("where\tDriver window\t");
    // A window may be named by its title or by its native id in decimal. The second case uses the
    // id.
    const QString byId = QStringLiteral("where\t") + QString::number(shown.window.winId()) + QLatin1Char('\t');
    // After the command and the window come steps parted by tabs: "name=" takes the object name,
    // "label=" the whole label, "label~=" a part of it in either case, and "item=" and "row=" go
    // down the tree one level each, by text or by index.
    const struct
    {
        QString request;
        std::function<QString()> expected;
    } cases[] = {
        {byTitle + u"name=open"_qs, [&] { return rectText(onScreen(shown.open, shown.open->rect())); }},
        {byId + u"label=Open in Window"_qs, [&] { return rectText(onScreen(shown.open, shown.open->rect())); }},
        {byTitle + u"label=Status"_qs, [&] { return rectText(onScreen(shown.status, shown.status->rect())); }},
        {byTitle + u"label~=changes "_qs, [&] { return rectText(onScreen(shown.tabs, shown.tabs->tabRect(1))); }},
        {byTitle + u"name=sidebar\titem=Issues\titem=All"_qs, [&] {
             // Work, its first child Issues, and that one's first child All. visualRect is empty
             // for a row whose parent is collapsed, so a match also shows that the rows above were
             // opened.
             const QModelIndex all = shown.model.item(0)->child(0)->child(0)->index();
             return rectText(onScreen(shown.tree->viewport(), shown.tree->visualRect(all)));
         }},
        {byTitle + u"row=0\trow=1"_qs, [&] {
             // Row 0 at the top is Work and row 1 below it is Boards. The request names no tree,
             // and the window has just one.
             const QModelIndex boards = shown.model.item(0)->child(1)->index();
             return rectText(onScreen(shown.tree->viewport(), shown.tree->visualRect(boards)));
         }},
        {byTitle + u"name=finishSession"_qs, [&] { return rectText(onScreen(shown.finish, shown.finish->rect())); }},
        {byTitle + u"label=Hidden"_qs, [] { return u"none nothing shown for label=Hidden"_qs; }},
        {byTitle + u"item=Nowhere"_qs, [] { return u"none nothing shown for item=Nowhere"_qs; }},
        {byTitle + u"name"_qs, [] { return u"none malformed step name"_qs; }},
        {u"where\tNo such window\tname=open"_qs, [] { return u"none no such window"_qs; }},
        {u"press\tDriver window\tname=open"_qs, [] { return u"none unknown command"_qs; }},
    };
    for (const auto &item : cases) {
        // The answer comes first: asking scrolls the target into sight, which the expectation reads.
        const QString answer = walkdriver::answer(item.request);
        EXPECT_EQ(answer, item.expected()) << item.request.toStdString();
    }
    // The button below the fold was scrolled into sight before its place was given.
    EXPECT_GT(shown.area->verticalScrollBar()->value(), 0);
    // No line of the test expands Issues; the request for item "All" did.
    EXPECT_TRUE(shown.tree->isExpanded(shown.model.item(0)->child(0)->index()));
}

TEST(WalkDriverTest, TellsWhatAPickerAButtonARowAndATabShow)
{
    DriverWindow shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    // The picker answers with its current entry and not with its accessible name. "label=Issue"
    // has to match whole: it finds the tab "Issue" although the tree has a row "Issues".
    const struct
    {
        QString request;
        QString expected;
    } cases[] = {
        {u"text\tDriver window\tlabel=Status"_qs, u"text Todo"_qs},
        {u"text\tDriver window\tname=open"_qs, u"text Open in Window"_qs},
        {u"text\tDriver window\titem=Issues\trow=1"_qs, u"text Mine"_qs},
        {u"text\tDriver window\tlabel=Issue"_qs, u"text Issue"_qs},
    };
    for (const auto &item : cases)
        EXPECT_EQ(walkdriver::answer(item.request), item.expected) << item.request.toStdString();
    // The same question after a change must give the new entry, so the text is read when asked and
    // not kept.
    shown.status->setCurrentIndex(1);
    EXPECT_EQ(walkdriver::answer(u"text\tDriver window\tlabel=Status"_qs), u"text In Progress"_qs);
    // No request has scrolled the area in this test, so the list names a button that is still
    // below the fold, while the one that is hidden is left out.
    const QString listed = walkdriver::answer(u"list\tDriver window"_qs);
    EXPECT_TRUE(listed.contains(u"QPushButton name=finishSession text=Finish Session"_qs)) << listed.toStdString();
    EXPECT_FALSE(listed.contains(u"Hidden"_qs)) << listed.toStdString();
}

TEST(WalkDriverTest, AnswersOnItsSocketForThisUserOnlyWhenAsked)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("driver"));
    // The variable may be set in the environment the tests were started from, so it is cleared
    // before the case without it.
    qunsetenv(walkdriver::variable);
    walkdriver::startIfAsked();
    EXPECT_FALSE(QFileInfo::exists(path));
    // A file that is not a socket is never taken over.
    const QString plainFile = folder.filePath(QStringLiteral("notes"));
    {
        // The inner scope closes the file, which writes "kept" to disk before the driver is
        // pointed at it.
        QFile notes(plainFile);
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("kept");
    }
    qputenv(walkdriver::variable, plainFile.toUtf8());
    walkdriver::startIfAsked();
    {
        QFile notes(plainFile);
        ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
        EXPECT_EQ(notes.readAll(), "kept");
    }

    DriverWindow shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    qputenv(walkdriver::variable, path.toUtf8());
    walkdriver::startIfAsked();
    // The environment belongs to the whole process; cleared here, it cannot make a later test
    // start listening. The driver has read the path by now.
    qunsetenv(walkdriver::variable);
    const QFileInfo socketFile(path);
    ASSERT_TRUE(socketFile.exists());
    // Only read and write for group and others are looked at. Mode 0600 leaves nothing after the
    // mask, 0660 would leave ReadGroup and WriteGroup.
    EXPECT_EQ(socketFile.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());

    QLocalSocket socket;
    socket.connectToServer(path);
    // The driver answers from this same thread, so the test must wait with the event loop running;
    // qWaitFor lets both ends of the socket have their turn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::ConnectedState; }, 5000));
    socket.write("text\tDriver window\tname=finishSession\n");
    QByteArray reply;
    // A reply can arrive in pieces, so they are gathered until the newline that ends it, for at
    // most five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        reply += socket.readAll();
        return reply.endsWith('\n');
    }, 5000));
    EXPECT_EQ(reply, "text Finish Session\n");
}
