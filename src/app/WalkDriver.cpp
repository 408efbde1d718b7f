#include "app/WalkDriver.h"

#include "foundation/Logging.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabBar>
#include <QTextEdit>
#include <QTreeView>
#include <QListView>

#include <sys/stat.h>

#include <functional>
#include <optional>

namespace walkdriver {
namespace {

//! Rows looked through for an item, at most: a walkthrough's rows are near the top of their lists.
constexpr int rowsSearched = 5000;

//! What a step found: a widget, a row of a view, or a tab of a tab bar.
struct Target
{
    QPointer<QWidget> widget;
    QPersistentModelIndex index;
    int tab = -1;
};

bool shown(const QWidget *widget)
{
    return widget && widget->isVisible() && widget->width() > 0 && widget->height() > 0;
}

//! Text as a user reads it: without the marks that keep outside names apart, nor mnemonics.
QString plain(QString text)
{
    static const QRegularExpression marks(QStringLiteral("[\\x{2066}-\\x{2069}\\x{200E}\\x{200F}]"));
    text.remove(marks);
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text.trimmed();
}

QString widgetText(const QWidget *widget)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return plain(button->text());
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return plain(label->text());
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return plain(combo->currentText());
    if (const auto *field = qobject_cast<const QLineEdit *>(widget))
        return field->text();
    if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
        return edit->toPlainText();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return edit->toPlainText();
    if (const auto *box = qobject_cast<const QGroupBox *>(widget))
        return plain(box->title());
    return {};
}

QWidget *findWindow(const QString &which)
{
    bool isNumber = false;
    const qulonglong id = which.toULongLong(&isNumber, 0);
    const QRegularExpression title(which);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!shown(window))
            continue;
        if (isNumber ? window->internalWinId() && window->internalWinId() == WId(id)
                     : title.isValid() && title.match(window->windowTitle()).hasMatch())
            return window;
    }
    return nullptr;
}

//! The views shown inside `scope`, the scope first when it is one.
QList<QAbstractItemView *> viewsIn(QWidget *scope)
{
    QList<QAbstractItemView *> views;
    if (auto *view = qobject_cast<QAbstractItemView *>(scope); view && shown(view))
        views.append(view);
    for (QAbstractItemView *view : scope->findChildren<QAbstractItemView *>())
        if (shown(view) && view->window() == scope->window())
            views.append(view);
    return views;
}

int shownColumn(const QAbstractItemView &view)
{
    if (const auto *list = qobject_cast<const QListView *>(&view))
        return list->modelColumn();
    if (const auto *tree = qobject_cast<const QTreeView *>(&view))
        for (int column = 0; view.model() && column < view.model()->columnCount(view.rootIndex()); ++column)
            if (!tree->isColumnHidden(column))
                return column;
    return 0;
}

//! The first row at or below `parent` (not `parent` itself) whose text matches, depth first.
QModelIndex findRow(const QAbstractItemModel &model, const QModelIndex &parent, int column,
                    const std::function<bool(const QString &)> &matches, int &budget)
{
    const int rows = model.rowCount(parent);
    for (int row = 0; row < rows && budget > 0; ++row, --budget) {
        const QModelIndex index = model.index(row, column, parent);
        if (matches(plain(index.data(Qt::DisplayRole).toString())))
            return index;
        const QModelIndex first = model.index(row, 0, parent);
        if (model.hasChildren(first))
            if (const QModelIndex found = findRow(model, first, column, matches, budget); found.isValid())
                return found;
    }
    return {};
}

QAbstractItemView *viewOf(const Target &target)
{
    return qobject_cast<QAbstractItemView *>(target.widget.data());
}

std::optional<Target> step(const Target &from, const QString &kind, const QString &value)
{
    QWidget *scope = from.widget;
    if (!scope)
        return std::nullopt;
    const bool inRow = from.index.isValid();
    if (kind == u"name" && !inRow) {
        for (QWidget *child : scope->findChildren<QWidget *>(value))
            if (shown(child))
                return Target{child, {}, -1};
        return std::nullopt;
    }
    if ((kind == u"label" || kind == u"label~") && !inRow) {
        const auto matches = [&](const QString &text) {
            return kind == u"label" ? text == value : !text.isEmpty() && text.contains(value, Qt::CaseInsensitive);
        };
        const QList<QWidget *> children = scope->findChildren<QWidget *>();
        // A name given for those who do not see the widget says more than a text beside it.
        for (QWidget *child : children)
            if (shown(child) && matches(plain(child->accessibleName())))
                return Target{child, {}, -1};
        for (QWidget *child : children) {
            if (!shown(child))
                continue;
            if (matches(widgetText(child)))
                return Target{child, {}, -1};
            if (auto *bar = qobject_cast<QTabBar *>(child))
                for (int tab = 0; tab < bar->count(); ++tab)
                    if (bar->isTabVisible(tab) && matches(plain(bar->tabText(tab))))
                        return Target{bar, {}, tab};
        }
        return std::nullopt;
    }
    if (kind == u"item" || kind == u"item~") {
        const auto matches = [&](const QString &text) {
            return kind == u"item" ? text == value : text.contains(value, Qt::CaseInsensitive);
        };
        const QList<QAbstractItemView *> views = inRow ? QList<QAbstractItemView *>{viewOf(from)} : viewsIn(scope);
        for (QAbstractItemView *view : views) {
            if (!view || !view->model())
                continue;
            int budget = rowsSearched;
            const QModelIndex parent = inRow ? QModelIndex(from.index).siblingAtColumn(0) : view->rootIndex();
            if (const QModelIndex found = findRow(*view->model(), parent, shownColumn(*view), matches, budget);
                found.isValid())
                return Target{view, found, -1};
        }
        return std::nullopt;
    }
    if (kind == u"row") {
        bool isNumber = false;
        const int row = value.toInt(&isNumber);
        if (!isNumber || row < 0)
            return std::nullopt;
        QAbstractItemView *view = inRow ? viewOf(from) : viewsIn(scope).value(0);
        if (!view || !view->model())
            return std::nullopt;
        const QModelIndex parent = inRow ? QModelIndex(from.index).siblingAtColumn(0) : view->rootIndex();
        const QModelIndex index = view->model()->index(row, shownColumn(*view), parent);
        if (!index.isValid())
            return std::nullopt;
        return Target{view, index, -1};
    }
    return std::nullopt;
}

//! The part of `target` on screen, after scrolling it into sight as a user would.
QRect onScreen(const Target &target)
{
    QWidget *widget = target.widget;
    if (!widget)
        return {};
    if (auto *view = viewOf(target); view && target.index.isValid()) {
        view->scrollTo(target.index);
        const QRect rect = view->visualRect(target.index) & view->viewport()->rect();
        return rect.isEmpty() ? QRect() : QRect(view->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    if (auto *bar = qobject_cast<QTabBar *>(widget); bar && target.tab >= 0) {
        const QRect rect = bar->tabRect(target.tab) & bar->rect();
        return rect.isEmpty() ? QRect() : QRect(bar->mapToGlobal(rect.topLeft()), rect.size());
    }
    for (QWidget *around = widget->parentWidget(); around; around = around->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(around); area && area->widget() && area->widget()->isAncestorOf(widget))
            area->ensureWidgetVisible(widget, 0, 0);
    // What the widgets around it leave of it, in its window's points.
    QWidget *window = widget->window();
    QRect rect(widget->mapTo(window, QPoint()), widget->size());
    for (QWidget *outer = widget->parentWidget(); outer && outer != window; outer = outer->parentWidget())
        rect &= QRect(outer->mapTo(window, QPoint()), outer->size());
    rect &= window->rect();
    return rect.isEmpty() ? QRect() : QRect(window->mapToGlobal(rect.topLeft()), rect.size());
}

QString targetText(const Target &target)
{
    if (target.index.isValid())
        return plain(target.index.data(Qt::DisplayRole).toString());
    if (auto *bar = qobject_cast<QTabBar *>(target.widget.data()); bar && target.tab >= 0)
        return plain(bar->tabText(target.tab));
    return widgetText(target.widget);
}

QString describe(QWidget *widget)
{
    const QRect rect(widget->mapToGlobal(QPoint()), widget->size());
    QString line = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        line += QStringLiteral(" name=") + widget->objectName();
    if (const QString label = plain(widget->accessibleName()); !label.isEmpty())
        line += QStringLiteral(" label=") + label;
    if (const QString text = widgetText(widget).left(60).replace(QLatin1Char('\n'), QLatin1Char(' ')); !text.isEmpty())
        line += QStringLiteral(" text=") + text;
    return line + QStringLiteral(" %1 %2 %3 %4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

QString answer(const QString &request)
{
    const QStringList fields = request.trimmed().split(QLatin1Char('\t'));
    const QString command = fields.value(0);
    if (command != u"where" && command != u"text" && command != u"list")
        return QStringLiteral("none unknown command");
    QWidget *window = findWindow(fields.value(1));
    if (!window)
        return QStringLiteral("none no such window");
    Target target{window, {}, -1};
    for (const QString &field : fields.mid(2)) {
        const qsizetype equals = field.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return QStringLiteral("none malformed step ") + field;
        const std::optional<Target> next = step(target, field.left(equals), field.mid(equals + 1));
        if (!next)
            return QStringLiteral("none nothing shown for ") + field;
        target = *next;
    }
    if (command == u"text")
        return QStringLiteral("text ") + targetText(target).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (command == u"list") {
        QStringList lines;
        QWidget *scope = target.widget;
        for (QWidget *child : scope->findChildren<QWidget *>())
            if (shown(child) && (!child->objectName().isEmpty() || !child->accessibleName().isEmpty()
                                 || !widgetText(child).isEmpty()))
                lines.append(describe(child));
        return lines.join(QLatin1Char('\n'));
    }
    const QRect rect = onScreen(target);
    if (rect.isEmpty())
        return QStringLiteral("none not on screen");
    return QStringLiteral("%1 %2 %3 %4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

void startIfAsked()
{
    const QString path = qEnvironmentVariable(variable);
    if (path.isEmpty())
        return;
    // A socket left by an earlier run is taken over; anything else at that path is left alone.
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0) {
        if (!S_ISSOCK(status.st_mode)) {
            qCWarning(lcApp).noquote() << "walk driver: not listening, something other than a socket is at" << path;
            return;
        }
        QLocalServer::removeServer(path);
    }
    auto *server = new QLocalServer(qApp);
    // Only this user may ask.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        qCWarning(lcApp).noquote() << "walk driver: cannot listen on" << path << ":" << server->errorString();
        delete server;
        return;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                if (!socket->canReadLine())
                    return;
                const QString request = QString::fromUtf8(socket->readLine());
                socket->write(answer(request).toUtf8() + '\n');
                socket->disconnectFromServer();
            });
        }
    });
}

} // namespace walkdriver
