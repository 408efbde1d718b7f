#pragma once

#include <QLabel>
#include <QString>

//! Plain text wrapped at the width it is given over at most `maxLines` lines, the last cut at its
//! end with "…" when more follows, so a long text never stops through the middle of a line. The
//! whole text is the tooltip while it is cut.
class ClampedText final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClampedText)

public:
    ClampedText(QString text, int maxLines, QWidget *parent = nullptr);

    //! The whole text, as given.
    const QString &fullText() const { return m_text; }
    void setFullText(const QString &text);
    int maxLines() const { return m_maxLines; }
    //! Whether the text shown now is cut.
    bool isCut() const { return m_cut; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rewrap();

    QString m_text;
    int m_maxLines;
    bool m_cut = false;
};
