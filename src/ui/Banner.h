#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

//! An in-place message on a tinted rounded background: a symbol, the message on one line (cut at
//! the end when too long, whole on hover) or, wrapping, over as many lines as it needs, and, when a
//! retry is given, a small "Retry" button that calls it.
class Banner final : public QWidget
{
    Q_OBJECT
public:
    Banner(QString message, QString systemImage, QColor tint, std::function<void()> retry = {},
           QWidget *parent = nullptr);

    //! Wraps the message over as many lines as it needs instead of cutting it, for a banner in a
    //! narrow column; returns the banner, for building in one expression.
    Banner *wrapping();

    const QString &message() const { return m_message; }
    //! The message as drawn now (cut to the width).
    QString shownText() const;
    const QColor &tint() const { return m_tint; }
    //! The "Retry" button, or null without a retry.
    QPushButton *retryButton() const { return m_retry; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_message;
    QColor m_tint;
    std::function<void()> m_onRetry;
    QLabel *m_text;
    QPushButton *m_retry = nullptr;
};
