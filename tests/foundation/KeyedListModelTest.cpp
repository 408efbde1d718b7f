// The keyed list model: a new list reaches the views as removals, insertions, moves and data
// changes of the rows concerned, never as a reset while the keys are unique.
#include "foundation/KeyedListModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QStringList>

namespace {

struct Row
{
    QString name;
    QString value;
    const QString &key() const { return name; }
    friend bool operator==(const Row &, const Row &) = default;
};

//! "a=1 b c=3": rows a, b, c with values 1, "", 3.
QList<Row> parse(const QString &text)
{
    QList<Row> rows;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype eq = word.indexOf(QLatin1Char('='));
        rows.append(eq < 0 ? Row { word, {} } : Row { word.left(eq), word.mid(eq + 1) });
    }
    return rows;
}

class Model final : public KeyedListModel<Row>
{
public:
    using KeyedListModel::KeyedListModel;
    using KeyedListModel::setRows;
    QVariant data(const QModelIndex &index, int role) const override
    {
        const Row *row = rowAt(index);
        return row && role == Qt::DisplayRole ? QVariant(row->name + row->value) : QVariant();
    }
};

//! What the views were told, as one line per signal.
class Journal final
{
public:
    explicit Journal(Model &model)
    {
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { lines.append(QStringLiteral("reset")); });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex &, int first, int last) {
            lines.append(QStringLiteral("remove %1-%2").arg(first).arg(last));
        });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex &, int first, int last) {
            lines.append(QStringLiteral("insert %1-%2").arg(first).arg(last));
        });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
            [this](const QModelIndex &, int first, int, const QModelIndex &, int to) {
                lines.append(QStringLiteral("move %1>%2").arg(first).arg(to));
            });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [this](const QModelIndex &from, const QModelIndex &to) {
            lines.append(QStringLiteral("change %1-%2").arg(from.row()).arg(to.row()));
        });
    }
    QStringList lines;
};

} // namespace

TEST(KeyedListModelTest, TellsTheViewsOnlyWhatChanged)
{
    struct Case
    {
        const char *before;
        const char *after;
        QStringList told;
    };
    const Case cases[] = {
        { "", "a b", { "insert 0-1" } },
        { "a b c", "a b c", {} },
        { "a b c", "a b=2 c", { "change 1-1" } },
        { "a b c d", "a=1 b=1 c d=1", { "change 0-1", "change 3-3" } },
        { "a b c d e", "a e", { "remove 1-3" } },
        { "a b c d e", "b d", { "remove 4-4", "remove 2-2", "remove 0-0" } },
        { "a d", "a b c d e", { "insert 1-2", "insert 4-4" } },
        { "a b c", "c a b", { "move 2>0" } },
        { "a b c", "b=2 x a", { "remove 2-2", "move 1>0", "insert 1-1", "change 0-0" } },
        { "a b", "", { "remove 0-1" } },
        { "a b", "a a", { "reset" } }, // keys not unique
    };
    for (const Case &c : cases) {
        Model model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setRows(parse(QString::fromLatin1(c.before)));
        Journal journal(model);
        model.setRows(parse(QString::fromLatin1(c.after)));
        EXPECT_EQ(journal.lines, c.told) << c.before << " -> " << c.after;
        EXPECT_EQ(model.rows(), parse(QString::fromLatin1(c.after))) << c.before << " -> " << c.after;
    }
}

TEST(KeyedListModelTest, FindsRowsByKeyAndIndex)
{
    Model model;
    model.setRows(parse(QStringLiteral("a=1 b=2")));
    const QModelIndex b = model.indexOf(QStringLiteral("b"));
    ASSERT_TRUE(b.isValid());
    EXPECT_EQ(b.row(), 1);
    EXPECT_EQ(model.rowAt(b)->value, QStringLiteral("2"));
    EXPECT_EQ(model.data(b, Qt::DisplayRole).toString(), QStringLiteral("b2"));
    EXPECT_FALSE(model.indexOf(QStringLiteral("z")).isValid());

    Model other;
    other.setRows(parse(QStringLiteral("a b c")));
    EXPECT_EQ(model.rowAt(other.index(2)), nullptr) << "an index of another model";
    EXPECT_EQ(model.rowAt(QModelIndex()), nullptr);
}
