// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/featureset.h"

FeatureSet::FeatureSet(const Mode &mode)
    : failures(mode.failures)
    , encodingChoice(logFormat, payloadEncoder)
    , fieldsChoice(payloadEncoder)
    , statistics({[this] { return endpoint.counters(); }, [this] { endpoint.resetCounters(); },
                  mode.shownLines})
    , arrivalTimes(logFormat)
    , capture(endpoint, mode.failures)
    , logSaver(mode.logText)
    , repeatSend(mode.sendOnce, mode.failures)
    , sendFile(endpoint, mode.failures, mode.destination)
    , pacedLoad(endpoint, mode.destination, mode.sendPayload)
    , autoReply(endpoint, payloadEncoder)
    , sentLines(endpoint, logFormat, mode.displayForm,
                [this, show = mode.showSent](const LogEntry &entry) {
                    if (show && !displayPause.paused())
                        show(entry);
                })
    , senders(logFormat, sentLines)
    , hexDumpDisplay(logFormat)
    , boundEndpoint(endpoint, statistics)
    , networkOptions(endpoint, mode.localAddressText)
    , measure(endpoint)
    , roundTrips(endpoint, pacedLoad)
    , savedSends(endpoint, mode.failures, mode.destination, encodingChoice)
    , m_all({&statistics, &displayPause, &arrivalTimes, &senders, &sentLines, &hexDumpDisplay,
             &encodingChoice, &fieldsChoice, &boundEndpoint, &capture, &logSaver, &repeatSend,
             &sendFile, &pacedLoad, &roundTrips, &autoReply, &networkOptions, &measure,
             &savedSends})
{
    statistics.addNotesOf(m_all);
}

FeatureSet::~FeatureSet()
{
    // The last hand-overs still find every feature in place.
    endpoint.setActive(false);
}

void FeatureSet::close()
{
    for (Feature *feature : std::as_const(m_all))
        feature->close();
}
