#pragma once

// The messages logged while a test runs, captured instead of printed.

#include <QList>
#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

//! Collects every message logged, on any thread, while it lives; the handler that was installed
//! before comes back when it goes. One at a time.
class CapturedLog final
{
public:
    struct Line
    {
        QtMsgType type;
        QString category;
        QString text;
    };

    CapturedLog()
    {
        Q_ASSERT(!s_active);
        s_active = this;
        m_previous = qInstallMessageHandler(&CapturedLog::handle);
    }
    ~CapturedLog()
    {
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }
    CapturedLog(const CapturedLog &) = delete;
    CapturedLog &operator=(const CapturedLog &) = delete;

    QList<Line> lines() const
    {
        const std::lock_guard lock(m_mutex);
        return m_lines;
    }

    //! The texts logged under `category` at `type` or more severe, in order.
    QStringList texts(const QString &category, QtMsgType type = QtDebugMsg) const
    {
        QStringList out;
        for (const Line &line : lines()) {
            if (line.category == category && severity(line.type) >= severity(type))
                out.append(line.text);
        }
        return out;
    }

private:
    static int severity(QtMsgType type)
    {
        switch (type) {
        case QtDebugMsg:
            return 0;
        case QtInfoMsg:
            return 1;
        case QtWarningMsg:
            return 2;
        case QtCriticalMsg:
            return 3;
        case QtFatalMsg:
            return 4;
        }
        return 0;
    }

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        CapturedLog *log = s_active;
        if (!log)
            return;
        const std::lock_guard lock(log->m_mutex);
        log->m_lines.append(Line{type, QString::fromUtf8(context.category ? context.category : "default"), text});
    }

    static inline CapturedLog *s_active = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QList<Line> m_lines;
};
