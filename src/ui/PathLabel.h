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

    //! Makes the label a link to what the path names, in the link colour and the body font, cut
    //! the same way: a click, or Return or Space while it has the focus, emits activated().
    void makeLink();

    //! As wide as the whole path: a label allowed to shrink asks for all of it and is cut only when
    //! the room is short.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void activated();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fit();

    QString m_path;
    Qt::TextElideMode m_mode;
    bool m_link = false;
};
