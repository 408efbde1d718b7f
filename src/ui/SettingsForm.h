#pragma once

#include "platform/Theme.h"
#include "ui/Kit.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

//! The grouped-form pieces every settings page is built from, so the pages read alike.
namespace settingsform {

//! A caption-sized note in the secondary colour that wraps.
inline QLabel *note(const QString &text, QWidget *parent = nullptr)
{
    return kit::label(text, TextStyle::Caption, ThemeColor::TextSecondary, parent)->wrapping()->selectable();
}

//! A section with an optional header, a form for its rows, and room for a footer below it.
struct Section
{
    QGroupBox *box = nullptr;
    QFormLayout *form = nullptr;
};

inline Section section(const QString &header, QVBoxLayout *page)
{
    Section result;
    result.box = new QGroupBox(header);
    result.form = new QFormLayout(result.box);
    result.form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    result.form->setHorizontalSpacing(theme::spacing::medium);
    result.form->setVerticalSpacing(theme::spacing::standard);
    page->addWidget(result.box);
    return result;
}

//! A footer under the last section added to `page`.
inline QLabel *footer(const QString &text, QVBoxLayout *page)
{
    QLabel *label = note(text);
    page->addWidget(label);
    page->addSpacing(theme::spacing::standard);
    return label;
}

//! A plain placeholder for settings that belong to parts of Dovrin not built yet.
inline QLabel *notAvailableYet(const QString &what, QWidget *parent = nullptr)
{
    QLabel *label = kit::label(what + QStringLiteral(" not available yet."), TextStyle::Body,
        ThemeColor::TextSecondary, parent)->wrapping();
    label->setObjectName(QStringLiteral("notAvailableYet"));
    return label;
}

} // namespace settingsform
