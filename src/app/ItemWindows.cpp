#include "app/ItemWindows.h"

#include "platform/Theme.h"
#include "ui/ScreenFit.h"

#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

PlaceholderWindow::PlaceholderWindow(const QString &title, const QString &what, QSize size, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_text(what.isEmpty() ? QStringLiteral("Not available yet.") : what + QStringLiteral("\nNot available yet."))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    screenfit::fitWindow(this, size);
    auto *column = new QVBoxLayout(this);
    auto *label = new QLabel(m_text, this);
    label->setObjectName(QStringLiteral("placeholder"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(theme::font(TextStyle::Title3));
    column->addWidget(label);
}

QString PlaceholderWindow::text() const
{
    return m_text;
}

namespace {
constexpr const char *closeShortcutMade = "dovrinCloseShortcut";
} // namespace

KeyedWindowGroup::KeyedWindowGroup(QString title, QSize size, QObject *parent)
    : QObject(parent)
    , m_title(std::move(title))
    , m_size(size)
{
}

KeyedWindowGroup::~KeyedWindowGroup()
{
    for (const QPointer<QWidget> &window : std::as_const(m_windows))
        delete window.data();
}

QWidget *KeyedWindowGroup::open(const QString &key, const Content &content)
{
    QWidget *window = m_windows.value(key);
    if (!window && content) {
        window = content();
        window->setWindowFlag(Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        // The group's size, or the screen's where that is smaller (an issue window on a laptop).
        screenfit::fitWindow(window, m_size);
        m_windows.insert(key, window);
    }
    if (!window) {
        window = new PlaceholderWindow(m_title, m_title + u' ' + key, m_size);
        m_windows.insert(key, window);
    }
    if (!window->property(closeShortcutMade).toBool()) {
        // Ctrl+W closes the window in front, as in every other window of a desktop.
        auto *close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), window, window, &QWidget::close, Qt::WindowShortcut);
        close->setObjectName(QStringLiteral("closeWindowShortcut"));
        // Held, the key would repeat into the window that takes the focus next and close it too.
        close->setAutoRepeat(false);
        window->setProperty(closeShortcutMade, true);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QWidget *KeyedWindowGroup::window(const QString &key) const
{
    return m_windows.value(key);
}

int KeyedWindowGroup::count() const
{
    int open = 0;
    for (const QPointer<QWidget> &window : m_windows)
        open += window ? 1 : 0;
    return open;
}
