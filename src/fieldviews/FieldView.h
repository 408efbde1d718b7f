#pragma once

#include "foundation/Json.h"
#include "org/OrgConfigJson.h"

#include <QString>
#include <QUuid>
#include <QList>

//! A saved field view. Only its identity and name are read here; the rest of its stored form is
//! kept as it is for the field-views feature.
struct FieldView
{
    QUuid id;
    QString name;
    ExtraMembers extra;

    friend bool operator==(const FieldView &, const FieldView &) = default;

    static constexpr auto fields = std::tuple{json::field("id", &FieldView::id, json::uuidText),
                                              json::field("name", &FieldView::name),
                                              json::extra(&FieldView::extra)};
};

//! The saved field views, in display order; a slice of the organisation's settings.
struct FieldViewSettings
{
    QList<FieldView> fieldViews;

    //! Replaces the first view with the same id, or appends the view.
    void saveFieldView(const FieldView &view);
    void removeFieldView(const QUuid &id);

    friend bool operator==(const FieldViewSettings &, const FieldViewSettings &) = default;

    static constexpr auto fields = std::tuple{json::defaulted("fieldViews", &FieldViewSettings::fieldViews)};
};
