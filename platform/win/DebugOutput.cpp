/*
 * Sends UTF-8 text, unquoted, to a Qt category that logging rules can silence.
 */
#include "platform/win/DebugOutput.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(kivDebug, "kiv.debug")

namespace win {

void OutputDebugString(const std::string& text) {
    qCDebug(kivDebug).noquote() << QString::fromStdString(text);
}

} // namespace win
