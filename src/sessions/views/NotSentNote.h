#pragma once

#include <QLabel>

class QVariantAnimation;

//! The line a pane shows under what it sends to Claude when a send was refused because Claude
//! does not run in the session ("Claude isn't running in this session. Resume it first."). Hidden
//! until then, and again after the next send that went through. Each refusal lights it up and
//! fades back, so one more refused send (a shortcut pressed again) is seen even while the line is
//! already there; screen readers hear it again too.
class NotSentNote final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotSentNote)

public:
    explicit NotSentNote(QWidget *parent = nullptr);

    //! Takes the answer of a send: shows the sentence when it was refused, hides it otherwise.
    //! Returns `sent`, so a caller can go on with what follows a sent prompt.
    bool record(bool sent);
    //! How strongly the line is lit now: 1 at a refusal, fading to 0.
    qreal highlight() const { return m_highlight; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_flash = nullptr;
    qreal m_highlight = 0;
};
