#pragma once

#include "dates/BankHolidays.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QFormLayout;

//! The choice of a bank-holiday region: a country (or none) and, where the loaded years of that
//! country name subdivisions, one of them or national holidays only. It edits its caller's value:
//! setSelection() shows one, a choice calls onChange. Loads the country list when shown, and the
//! current year of the chosen country whenever the country changes.
class BankHolidayRegionPicker final : public QWidget
{
    Q_OBJECT

public:
    BankHolidayRegionPicker(BankHolidayStore &store, QString title, QString noneLabel, QWidget *parent = nullptr);

    void setSelection(const std::optional<BankHolidayRegion> &region);
    //! The label of the choice of no region ("None", "The org's (Scotland)").
    void setNoneLabel(const QString &label);
    const std::optional<BankHolidayRegion> &selection() const { return m_selection; }
    //! Called with the user's choice (not for setSelection()).
    std::function<void(const std::optional<BankHolidayRegion> &)> onChange;

    QComboBox *countryChoice() const { return m_countries; }
    QComboBox *regionChoice() const { return m_regions; }
    bool showsRegionChoice() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void load();
    void choose(const std::optional<BankHolidayRegion> &region);

    BankHolidayStore &m_store;
    QString m_noneLabel;
    std::optional<BankHolidayRegion> m_selection;
    std::optional<QString> m_loadedFor;
    bool m_everLoaded = false;
    QFormLayout *m_form = nullptr;
    QComboBox *m_countries = nullptr;
    QComboBox *m_regions = nullptr;
};
