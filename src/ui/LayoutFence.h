#pragma once

#include <QWidget>

//! Holds one widget (a page's section) and keeps its layout changes to itself: a change inside it
//! that leaves the height it needs at its width as it was lays out only the widget held, not the
//! page around it. Qt's layouts tell their parent after every pass whether or not anything it reads
//! moved; on a page of many sections, a figure that changes in one card would lay out them all.
//! The fence passes a change on only when the held widget's height for the width changes, or its
//! minimum width grows past the width it has. Its margins are its contents margins.
class LayoutFence final : public QWidget
{
    Q_OBJECT

public:
    //! Takes `content` as its child.
    explicit LayoutFence(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    //! How many of the held widget's changes were passed on to the parent (for tests).
    int passedOn() const { return m_passedOn; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    //! What the held widget needs now, as the fence's own size: its height at `width` (the
    //! fence's) and its minimum width.
    struct Needs
    {
        int height = 0;
        int minimumWidth = 0;
        friend bool operator==(const Needs &, const Needs &) = default;
    };
    Needs needs(int width) const;
    //! Passes the change on when what the held widget needs differs from what the parent laid out.
    void passOnIfMoved();

    QWidget *m_content;
    Needs m_told;
    int m_passedOn = 0;
};
