#pragma once

#include <QLabel>
#include <QString>

//! A label laid out again at each width it is given, as tall as its lines at that width: it asks
//! for no width of its own (the layout gives it one) and says its height for each. What it shows
//! at the width in force comes from rewrap(), which it calls when its width or font changes.
class RewrappingLabel : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RewrappingLabel)

public:
    explicit RewrappingLabel(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

    //! Shows the text as it fits the width in force.
    virtual void rewrap() = 0;
    //! The width to lay the text out at: the contents' once a layout has given the label one.
    int wrapWidth() const;
};

//! Plain text wrapped at the width it is given over at most `maxLines` lines, the last cut at its
//! end with "…" when more follows, so a long text never stops through the middle of a line. The
//! whole text is the tooltip while it is cut.
class ClampedText final : public RewrappingLabel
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

    int heightForWidth(int width) const override;

protected:
    void rewrap() override;

private:
    QString m_text;
    int m_maxLines;
    bool m_cut = false;
};
