#pragma once

#include <QLoggingCategory>

// "dovrin.boards": project boards, their cache files and their reads and writes on GitHub.
Q_DECLARE_LOGGING_CATEGORY(lcBoards)
