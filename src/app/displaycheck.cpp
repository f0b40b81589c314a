// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/displaycheck.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

// Judges from arguments and environment whether a window could open, and filters Qt's messages
// while a guard lives. The guard saves the earlier handler here for onPlatformMessage to pass
// messages on to, so guards must not overlap: a second would save onPlatformMessage itself, which
// would then call itself endlessly.
QtMessageHandler previousHandler = nullptr;

void onPlatformMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fputs((noDisplayLine() + u'\n').toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        // Leaves before Qt can abort on return; no exit handlers run, hence the explicit flush
        // above.
        std::_Exit(1);
    }
    // The category may be null; "qt.qpa.plugin", for one, is dropped here.
    if (context.category && QByteArray(context.category).startsWith("qt.qpa"))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

QString platformArgument(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // The first match wins; as the last argument it has no value and counts as no platform.
        if (argument == QStringLiteral("-platform") || argument == QStringLiteral("--platform"))
            return i + 1 < arguments.size() ? arguments[i + 1] : QString();
        // "-platform=offscreen" gives "offscreen".
        for (const QString &prefix : {QStringLiteral("-platform="), QStringLiteral("--platform=")})
            if (argument.startsWith(prefix))
                return argument.mid(prefix.size());
    }
    return {};
}

} // namespace

DisplayEnvironment DisplayEnvironment::current()
{
    return {qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"),
            qEnvironmentVariable("QT_QPA_PLATFORM")};
}

bool displayExpected(const QStringList &arguments, const DisplayEnvironment &environment)
{
    // A variable set to empty text counts as unset.
    return !environment.display.isEmpty() || !environment.waylandDisplay.isEmpty()
        || !environment.platform.isEmpty() || !platformArgument(arguments).isEmpty();
}

QString noDisplayLine()
{
    return QStringLiteral("tamseludp: no display to open the window on "
                          "(use --no-window, or -platform offscreen)");
}

PlatformFailureGuard::PlatformFailureGuard()
{
    previousHandler = qInstallMessageHandler(onPlatformMessage);
}

PlatformFailureGuard::~PlatformFailureGuard()
{
    qInstallMessageHandler(previousHandler);
}
