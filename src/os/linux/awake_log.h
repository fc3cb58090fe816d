#pragma once

#include <QLoggingCategory>

// What the program asked of the system to stay awake, and through which service (awake.cpp;
// QT_LOGGING_RULES="alarm.awake.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcAwake)
