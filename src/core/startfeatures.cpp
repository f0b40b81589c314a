// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/startfeatures.h"

#include "core/failurerule.h"
#include "core/featureset.h"

namespace {

// Carries the parsed start options over to the features. startFeatures sets up displays, network
// reach, capture, reply rules and measuring, while startSends starts the traffic asked for. An
// option that was not given leaves its feature as it is. Steps such as joins, capture by path and
// sends run inside features.failures.run, which takes charge of their failures.
void showWhatIsAsked(const StartOptions &options, FeatureSet &features)
{
    if (options.statistics)
        features.statistics.setShown(true);
    if (options.timestamps)
        features.arrivalTimes.setShown(true);
    if (options.showSender)
        features.senders.setShown(true);
    if (options.showSent)
        features.sentLines.setShown(true);
    if (options.hexDump)
        features.hexDumpDisplay.setShown(true);
    // The command line has checked the name.
    if (!options.encoding.isEmpty())
        features.encodingChoice.setEncoding(TextEncoding::named(options.encoding).value());
    if (options.fields)
        features.fieldsChoice.setOn(true);
}

// Runs as a single step under failures.run, so a setting that throws keeps those after it from
// being applied, the remaining joins among them.
void setReach(const StartOptions &options, NetworkOptions &reach)
{
    if (options.ipv6)
        reach.setIpv6(true);
    if (options.broadcast)
        reach.setBroadcast(true);
    // These two are optionals, so a given 0 or false is passed on, unlike an option left out.
    if (options.multicastHops)
        reach.setMulticastHops(*options.multicastHops);
    if (options.multicastLoop)
        reach.setMulticastLoop(*options.multicastLoop);
    for (const QString &group : options.joins)
        reach.join(group);
    if (!options.bindAddress.isEmpty())
        reach.setBindLocal(true);
}

} // namespace

void startFeatures(const StartOptions &options, FeatureSet &features,
                   std::unique_ptr<net::CaptureFile> captureFile)
{
    showWhatIsAsked(options, features);
    features.failures.run([&] { setReach(options, features.networkOptions); });
    // A file handed over is moved into the capture, with the path passed beside it; without one,
    // the path alone is given to start. In both cases "-" stands for standard output.
    if (captureFile)
        features.capture.start(std::move(captureFile),
                               options.captureFile == QStringLiteral("-")
                                   ? QStringLiteral("/dev/stdout")
                                   : options.captureFile);
    else if (!options.captureFile.isEmpty())
        features.failures.run([&] {
            features.capture.start(options.captureFile == QStringLiteral("-")
                                       ? QStringLiteral("/dev/stdout")
                                       : options.captureFile);
        });
    if (options.replyRules)
        features.failures.run([&] { features.autoReply.start(*options.replyRules); });
    // Only sets the path: the file is read at its next use, so a saved payload sent by startSends
    // after this comes from it.
    if (!options.payloadsFile.isEmpty())
        features.savedSends.setPath(options.payloadsFile);
    if (options.reportEveryMs) {
        features.measure.setReportEvery(*options.reportEveryMs);
        features.roundTrips.setReportEvery(*options.reportEveryMs);
    }
    if (options.measure)
        features.measure.setOn(true);
}

void startSends(const StartOptions &options, FeatureSet &features)
{
    // Round trips win over a plain load when both are asked for, as both take the same loadPlan.
    if (options.rtt)
        features.failures.run([&] { features.roundTrips.start(options.loadPlan); });
    else if (options.load)
        features.failures.run([&] {
            features.pacedLoad.setPlan(options.loadPlan);
            features.pacedLoad.start(options.loadPlan);
        });
    if (options.repeatIntervalMs)
        features.failures.run(
            [&] { features.repeatSend.start(*options.repeatIntervalMs, options.repeatCount); });
    if (!options.sendSaved.isEmpty())
        features.failures.run([&] { features.savedSends.send(options.sendSaved); });
    // start only checks, opens the file and arms a timer. The datagrams go out later from the
    // event loop, so SendFile reports a failure among them itself, outside this run.
    if (!options.sendFile.isEmpty())
        features.failures.run([&] {
            features.sendFile.start(options.sendFile, options.sendChunk, options.sendRate,
                                    options.sendCount);
        });
}
