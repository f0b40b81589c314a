// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/destination.h"
#include "core/feature.h"
#include "core/savedpayloads.h"
#include "core/sequenceplay.h"

#include <QHash>
#include <QObject>

#include <functional>

class EncodingChoice;
class FailureRule;
class UdpEndpoint;

// 常用数据: payloads kept under names in the payloads file, each sent by its
// name to its own destination or to the mode's, and sequences of them
// played in order. The file is read at the first use and written whole at
// each change; a file that was refused as it was read (a newer version's
// among them) is never written over. The list beside the send box is hidden
// until shown. The endpoint's closing (停止) and the program's end stop a
// sequence.
class SavedSends : public QObject, public Feature
{
    Q_OBJECT

public:
    // destination throws when there is none to be read.
    SavedSends(UdpEndpoint &endpoint, FailureRule &failures,
               std::function<Destination()> destination, const EncodingChoice &encoding,
               QObject *parent = nullptr);

    // The payloads file, in place of the default one; read at the next use.
    void setPath(const QString &path);
    QString path() const { return m_path; }
    // The payloads, read from the file at the first call; throws for a file
    // that cannot be read or used.
    const SavedPayloads &payloads();

    // Whether the list beside the send box shows; showing it reads the file.
    bool shown() const { return m_shown; }
    void setShown(bool shown);

    // Sends the payload, or plays the sequence, of that name; throws, sending
    // nothing, for a name that is neither, bytes that cannot be made or a
    // send that fails.
    void send(const QString &name);
    // Sends the index-th payload (from 0), as Ctrl+1..Ctrl+9 do.
    void sendAt(qsizetype index);
    void stop() { m_play.stop(); }
    bool playing() const { return m_play.active(); }
    QString progressNote() const override;

    // Keeps payload, in place of one of the same name; writes the file first
    // and changes nothing where that fails.
    void keep(const SavedPayload &payload);
    // Takes the payloads of the file at path in place of all; writes them.
    void importFrom(const QString &path);
    void exportTo(const QString &path);
    // What the send box holds now, offered as a payload to keep under a name.
    void setSendBoxSource(std::function<SavedPayload()> source) { m_sendBox = std::move(source); }
    // Runs action; a failure is told with its cause by the mode's failure rule.
    void runTelling(const std::function<void()> &action);

    QList<MenuEntry> menuEntries(MenuHost host) override;
    void close() override { stop(); }

signals:
    void changed();
    void shownChanged(bool shown);
    // A sequence's play ended: after its last step (succeeded), a failure or stop().
    void finished(bool succeeded);

private:
    void sendPayload(const SavedPayload &payload);
    void replace(const SavedPayloads &payloads);

    UdpEndpoint &m_endpoint;
    FailureRule &m_failures;
    std::function<Destination()> m_destination;
    const EncodingChoice &m_encoding;
    std::function<SavedPayload()> m_sendBox;
    QString m_path = defaultSavedPayloadsPath();
    std::optional<SavedPayloads> m_saved;
    // Each payload's {seq} counter, by name, for the run.
    QHash<QString, SendFields> m_fields;
    bool m_shown = false;
    SequencePlay m_play;
};
