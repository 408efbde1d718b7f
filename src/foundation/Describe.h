#pragma once

#include <QString>

//! "Pull request abc": what a thing is, then which one, for placeholders and logs; the bare name
//! when there is nothing to tell it apart by.
inline QString describeAs(const QString &what, const QString &which)
{
    return which.isEmpty() ? what : what + u' ' + which;
}
