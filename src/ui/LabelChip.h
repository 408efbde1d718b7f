#pragma once

#include <QString>
#include <QWidget>

class Pill;

//! An issue label as a Pill: its name on a capsule of the colour of its six-digit hexadecimal
//! colour text (or the secondary colour when that text is not a colour), in black or white as that
//! colour is light or dark.
class LabelChip final : public QWidget
{
    Q_OBJECT
public:
    LabelChip(const QString &name, const QString &hexColor, QWidget *parent = nullptr);

    //! Any label record with a `name` and a `color` text.
    template<class Label>
    explicit LabelChip(const Label &label, QWidget *parent = nullptr)
        : LabelChip(label.name, label.color, parent)
    {
    }

    Pill *pill() const { return m_pill; }

private:
    Pill *m_pill;
};
