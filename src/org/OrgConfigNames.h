#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <initializer_list>
#include <unordered_set>

//! Repository full names and logins as GitHub treats them: letter case does not matter.
namespace names {

//! Whether `a` and `b` name the same repository or person, ignoring letter case.
bool same(QStringView a, QStringView b);

//! A hash that agrees with same(): equal for names that differ only in letter case.
struct FoldedHash
{
    using is_transparent = void;
    std::size_t operator()(QStringView name) const noexcept;
    std::size_t operator()(const QString &name) const noexcept { return (*this)(QStringView(name)); }
};

struct FoldedEqual
{
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return same(a, b); }
    bool operator()(const QString &a, const QString &b) const { return same(a, b); }
};

} // namespace names

//! A set of repository full names or logins compared without letter case, each kept with the
//! spelling it was first stored with: inserting "Org/API" where "org/api" is held changes nothing,
//! removing "Org/API" removes "org/api". Lookups allocate nothing.
//!
//! Two sets are equal when they hold the same spellings, so that a change of spelling alone still
//! counts as a change of the stored record.
class NameSet final
{
public:
    NameSet() = default;
    NameSet(std::initializer_list<QString> names);
    explicit NameSet(const QStringList &names);

    bool contains(QStringView name) const { return m_names.find(name) != m_names.end(); }
    bool contains(const QString &name) const { return m_names.find(name) != m_names.end(); }
    //! The spelling held for `name`, or an empty text.
    QString storedSpelling(QStringView name) const;

    //! False when a spelling of `name` is held already (that spelling stays).
    bool insert(const QString &name);
    //! Removes whichever spelling of `name` is held; false when none was.
    bool remove(QStringView name);
    //! Removes the held spelling of `name` when there is one, otherwise inserts `name`.
    void toggle(const QString &name);
    void clear() { m_names.clear(); }

    bool isEmpty() const { return m_names.empty(); }
    qsizetype size() const { return qsizetype(m_names.size()); }
    //! The spellings held, sorted, so that a written set always reads the same.
    QStringList sorted() const;

    auto begin() const { return m_names.begin(); }
    auto end() const { return m_names.end(); }

    friend bool operator==(const NameSet &a, const NameSet &b);

private:
    std::unordered_set<QString, names::FoldedHash, names::FoldedEqual> m_names;
};
