// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QFile>
#include <QString>

#include <pcap/pcap.h>

// How many records a capture file holds; -1 when it cannot be read.
inline long capturedRecords(const QString &path)
{
    char error[PCAP_ERRBUF_SIZE];
    pcap_t *file = pcap_open_offline(QFile::encodeName(path).constData(), error);
    if (!file)
        return -1;
    long records = 0;
    pcap_pkthdr *header = nullptr;
    const u_char *data = nullptr;
    while (pcap_next_ex(file, &header, &data) == 1)
        ++records;
    pcap_close(file);
    return records;
}
