#include "foundation/CurrencyText.h"

#include <QHash>
#include <QMutex>

namespace currency {

QString symbol(const QString &code, const QLocale &locale)
{
    if (locale.currencySymbol(QLocale::CurrencyIsoCode) == code)
        return locale.currencySymbol(QLocale::CurrencySymbol);
    // Scanning every locale is slow, and a table paints the same few codes again and again.
    static QMutex mutex;
    static QHash<QString, QString> symbols;
    QMutexLocker lock(&mutex);
    const QString key = code + u'/' + QString::number(int(locale.language()));
    if (const auto it = symbols.constFind(key); it != symbols.cend())
        return *it;
    // The user's own language first (German writes "$" for dollars too), then any that uses it.
    QString found;
    for (const QLocale &candidate : QLocale::matchingLocales(locale.language(), QLocale::AnyScript, QLocale::AnyTerritory))
        if (candidate.currencySymbol(QLocale::CurrencyIsoCode) == code) {
            found = candidate.currencySymbol(QLocale::CurrencySymbol);
            break;
        }
    if (found.isEmpty())
        for (const QLocale &candidate : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory))
            if (candidate.currencySymbol(QLocale::CurrencyIsoCode) == code) {
                found = candidate.currencySymbol(QLocale::CurrencySymbol);
                break;
            }
    if (found.isEmpty())
        found = code;
    symbols.insert(key, found);
    return found;
}

QString amount(double value, const QString &code, int digits, const QLocale &locale)
{
    // The C locale (no language chosen, as LANG=C gives) has no way of its own to write money and
    // would put the symbol after the amount ("0.42$"): it writes money as English does.
    const QLocale writer = locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
    return writer.toCurrencyString(value, symbol(code, writer), digits);
}

} // namespace currency
