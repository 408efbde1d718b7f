#pragma once

#include <QWidget>

//! The band a section's header stands on while its content scrolls beneath it: the content in the
//! title-3 semibold type, 20 points in from each side and 10 above and below, a divider under it,
//! on the window's bar background. The page places it above its scrolling part.
class PinnedHeader final : public QWidget
{
    Q_OBJECT

public:
    //! Takes `content` (a row of the header's items) as its child.
    explicit PinnedHeader(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_content;
};
