// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/arrivaltimes.h"
#include "core/autoreply.h"
#include "core/boundendpoint.h"
#include "core/capture.h"
#include "core/destination.h"
#include "core/displaypause.h"
#include "core/encodingchoice.h"
#include "core/fieldschoice.h"
#include "core/hexdumpdisplay.h"
#include "core/logentry.h"
#include "core/loglineformat.h"
#include "core/logsaver.h"
#include "core/measure.h"
#include "core/networkoptions.h"
#include "core/pacedload.h"
#include "core/payloadencoder.h"
#include "core/payloadtext.h"
#include "core/repeatsend.h"
#include "core/roundtrips.h"
#include "core/savedsends.h"
#include "core/sendfile.h"
#include "core/senders.h"
#include "core/sentlines.h"
#include "core/statistics.h"
#include "core/udpendpoint.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class FailureRule;

// The endpoint and every feature beside it, built and wired alike with a
// window and without one. A mode (the window, or the run without it) gives
// what the features read from it, and places the set: a new feature is one
// member here and one line in the list, and both modes have it.
class FeatureSet
{
public:
    struct Mode
    {
        FailureRule &failures;
        // Where the next send goes.
        std::function<Destination()> destination;
        // The local address to bind while 绑定本地IP is on.
        std::function<QString()> localAddressText;
        // One send of what the mode sends (the send box, or the given data).
        std::function<void()> sendOnce;
        // How payloads are shown now.
        std::function<PayloadForm()> displayForm;
        // Shows the line of a datagram that went out.
        std::function<void(const LogEntry &)> showSent;
        // How many datagrams were shown (a running total).
        std::function<qint64()> shownLines;
        // The log's text, to be saved.
        std::function<QString()> logText;
        // The bytes one send sends now (the send box's, or the given data).
        std::function<QByteArray()> sendPayload;
    };

    explicit FeatureSet(const Mode &mode);
    ~FeatureSet();

    FeatureSet(const FeatureSet &) = delete;
    FeatureSet &operator=(const FeatureSet &) = delete;

    // Every feature, in the order its menu entries appear.
    const QList<Feature *> &all() const { return m_all; }
    // The program is closing: each feature ends what it runs.
    void close();

    // The mode's rule for a failure: every feature reports through it.
    FailureRule &failures;
    UdpEndpoint endpoint;
    LogLineFormat logFormat;
    PayloadEncoder payloadEncoder;
    EncodingChoice encodingChoice;
    FieldsChoice fieldsChoice;
    Statistics statistics;
    DisplayPause displayPause;
    ArrivalTimes arrivalTimes;
    Capture capture;
    LogSaver logSaver;
    RepeatSend repeatSend;
    SendFile sendFile;
    PacedLoad pacedLoad;
    AutoReply autoReply;
    SentLines sentLines;
    Senders senders;
    HexDumpDisplay hexDumpDisplay;
    BoundEndpoint boundEndpoint;
    NetworkOptions networkOptions;
    Measure measure;
    RoundTrips roundTrips;
    SavedSends savedSends;

private:
    QList<Feature *> m_all;
};
