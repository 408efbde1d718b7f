#pragma once

#include <QLabel>

//! A path on one line, cut in the middle when it does not fit (the ends of a path say the most),
//! in the monospaced caption style, with the whole path as its tooltip.
class PathLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit PathLabel(QWidget *parent = nullptr, Qt::TextElideMode mode = Qt::ElideMiddle);

    void setText(const QString &path);
    //! The whole path, however it is cut on screen.
    const QString &path() const { return m_path; }

    //! As wide as the whole path: a label allowed to shrink asks for all of it and is cut only when
    //! the room is short.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();

    QString m_path;
    Qt::TextElideMode m_mode;
};
