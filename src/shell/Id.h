#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <compare>

//! An open name for something features register (a page, a kind of sidebar item), as plugin
//! frameworks name their extension points: any feature can make one, none is listed centrally.
//! `Tag` keeps ids of different registries apart. Where an id is stored (a window's selected page),
//! its name is the stored value, so it never changes once shipped.
template<typename Tag>
class Id final
{
public:
    Id() = default;
    explicit Id(QString name) : m_name(std::move(name)) {}
    explicit Id(QStringView name) : m_name(name.toString()) {}
    template<qsizetype N>
    explicit Id(const char16_t (&name)[N]) : m_name(QString::fromUtf16(name, N - 1))
    {
    }

    const QString &name() const { return m_name; }
    bool isValid() const { return !m_name.isEmpty(); }

    friend bool operator==(const Id &, const Id &) = default;
    friend bool operator<(const Id &a, const Id &b) { return a.m_name < b.m_name; }
    friend size_t qHash(const Id &id, size_t seed = 0) { return qHash(id.m_name, seed); }

private:
    QString m_name;
};

//! A top-level page of a main window. Its name is the raw value windows store ("Pull Requests").
using PageId = Id<struct PageTag>;
//! A kind of sidebar item beneath a page (a person, a board, a harness kind); its name is also what
//! describe() calls it ("Person", "Board").
using SidebarItemKind = Id<struct SidebarItemKindTag>;
