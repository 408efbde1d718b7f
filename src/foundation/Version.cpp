/*
 * Turns the DOVRIN_VERSION macro, a string literal, into a QString.
 */
#include "foundation/Version.h"

QString dovrinVersion()
{
    return QStringLiteral(DOVRIN_VERSION);
}
