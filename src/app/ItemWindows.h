#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

//! A window whose page is not built yet: its title and a plain "not available yet".
class PlaceholderWindow final : public QWidget
{
    Q_OBJECT

public:
    PlaceholderWindow(const QString &title, const QString &what, QSize size, QWidget *parent = nullptr);

    //! The text the window shows.
    QString text() const;

private:
    QString m_text;
};

//! A group of windows keyed by value (a pull request's or an issue's reference): opening a key
//! that has a window brings that window to the front; otherwise a new one opens. One window per
//! key.
class KeyedWindowGroup final : public QObject
{
    Q_OBJECT

public:
    KeyedWindowGroup(QString title, QSize size, QObject *parent = nullptr);
    ~KeyedWindowGroup() override;

    const QString &title() const { return m_title; }

    //! Builds a window's content; the group makes it a window of its size that goes when closed.
    using Content = std::function<QWidget *()>;

    //! The key's window, opened or brought to the front. A new one shows what `content` builds, or
    //! a stand-in without it.
    QWidget *open(const QString &key, const Content &content = {});
    //! The key's window while it is open, else null.
    QWidget *window(const QString &key) const;
    //! Open windows.
    int count() const;

private:
    QString m_title;
    QSize m_size;
    QHash<QString, QPointer<QWidget>> m_windows;
};
