// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/startoptions.h"

#include "net/capturefile.h"

#include <memory>

class FeatureSet;

// The start options that belong to features, applied alike with a window and
// without one. Each option only turns something on: one not given leaves its
// feature as the mode set it. A failure goes to the set's failure rule, and
// the options after it still apply.

// Before the endpoint opens: what is shown (arrival times, senders, sent
// lines, the hex dump, the encoding, the statistics), how the endpoint
// reaches its peers, the capture (into captureFile when given, opened for
// options.captureFile, else into a file opened here) and the replies, so
// that nothing that arrives is missed; the payloads file.
void startFeatures(const StartOptions &options, FeatureSet &features,
                   std::unique_ptr<net::CaptureFile> captureFile = nullptr);

// Once the endpoint is open, or would be: a load (of probes whose round
// trips are timed, with --rtt), a repeated send, a saved payload's send (or a
// sequence's play) and a file's send.
void startSends(const StartOptions &options, FeatureSet &features);
