// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/featureset.h"

// A mode for the features with neither window nor output: sends go to
// destination, failures to failures, and nothing is shown.
inline FeatureSet::Mode quietMode(FailureRule &failures, std::function<Destination()> destination)
{
    return {.failures = failures,
            .destination = std::move(destination),
            .localAddressText = [] { return QString(); },
            .sendOnce = [] {},
            .displayForm = [] { return PayloadForm::Text; },
            .showSent = [](const LogEntry &) {},
            .shownLines = [] { return qint64(0); },
            .logText = [] { return QString(); },
            .sendPayload = [] { return QByteArray(); }};
}
