#pragma once

#include "boards/BoardModel.h"
#include "boards/ProjectItems.h"
#include "investments/InvestmentConfig.h"

#include <QWidget>

#include <optional>

class OrgConfigStore;
class ProjectStore;
class QComboBox;
class QLabel;

namespace trackingsection {

//! The kinds the picker offers, in its order.
enum class Kind : quint8 { Dovrin, Labels, ProjectField };
//! "In Dovrin", "GitHub labels", "A board field".
QString text(Kind kind);
Kind kind(const std::optional<InvestmentTracking> &tracking);

//! What choosing a kind stores: none for in-app tracking; a board field keeps the board and field
//! already chosen, or starts without either.
std::optional<InvestmentTracking> afterKind(Kind chosen, const std::optional<InvestmentTracking> &current);
//! The board `number` with its title in the list (empty when it is not there) and no field yet.
InvestmentTracking afterBoard(qint64 number, const QList<OrgProject> *boards);
//! The same board, its title as the list has it now, and the field chosen.
InvestmentTracking afterField(const InvestmentTracking &current, const QString &field, const QList<OrgProject> *boards);

struct BoardEntry
{
    qint64 number = 0;
    QString text;
    friend bool operator==(const BoardEntry &, const BoardEntry &) = default;
};
//! The Board picker: "Choose a board" or "Loading boards" while none is chosen, "Project 12" for a
//! chosen board the list lacks, then the boards of the list.
QList<BoardEntry> boardEntries(const InvestmentTracking &tracking, const QList<OrgProject> *boards);

struct FieldEntry
{
    QString name;
    QString text;
    friend bool operator==(const FieldEntry &, const FieldEntry &) = default;
};
//! The board's single-select fields in its order; none while the board is not cached.
std::optional<QList<BoardField>> singleSelectFields(const BoardCache *cache);
//! The Field picker: "Loading fields" or "Choose a field" while none is chosen, the stored name
//! when the board has no field of exactly that name, then the single-select fields.
QList<FieldEntry> fieldEntries(const InvestmentTracking &tracking, const std::optional<QList<BoardField>> &fields);

//! The text under the pickers.
QString explanation(const std::optional<InvestmentTracking> &tracking);

} // namespace trackingsection

//! Where an organisation's investment categories live: chosen in Dovrin, GitHub labels, or one
//! single-select field of one of its boards, picked from its boards and their fields. Every choice
//! is stored at once and changes nothing but the tracking.
class InvestmentTrackingSection final : public QWidget
{
    Q_OBJECT

public:
    InvestmentTrackingSection(OrgConfigStore &configs, ProjectStore *projects, QString org, QWidget *parent = nullptr);

private:
    std::optional<InvestmentTracking> tracking() const;
    void store(const std::optional<InvestmentTracking> &tracking);
    void render();

    OrgConfigStore &m_configs;
    ProjectStore *m_projects;
    QString m_org;
    QComboBox *m_kind;
    QLabel *m_boardTitle;
    QComboBox *m_board;
    QLabel *m_fieldTitle;
    QComboBox *m_field;
    QLabel *m_noFields;
    QLabel *m_explanation;
    bool m_listAsked = false;
    qint64 m_boardAsked = 0;
};
