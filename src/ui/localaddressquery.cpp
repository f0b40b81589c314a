// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/localaddressquery.h"

#include "ui/messageboxes.h"

#include <QLineEdit>
#include <QSocketNotifier>

LocalAddressQuery::LocalAddressQuery(QObject *parent)
    : QObject(parent)
{
}

// Defined here, where QSocketNotifier is a complete type, as unique_ptr needs to delete it.
LocalAddressQuery::~LocalAddressQuery() = default;

void LocalAddressQuery::ask(const net::IpWatch &watch, QLineEdit *box,
                            std::chrono::milliseconds wait)
{
    // Held locally at first: if the host's name cannot be had, an earlier query is left as it was.
    auto lookup = std::make_unique<net::HostLookupThread>(watch.lookup(), net::localHostName());
    m_ready = std::make_unique<QSocketNotifier>(lookup->readyFd(), QSocketNotifier::Read);
    m_lookup = std::move(lookup);
    m_box = box;
    m_textWhenAsked = box->text();
    connect(m_ready.get(), &QSocketNotifier::activated, this, &LocalAddressQuery::take);
    if (m_lookup->waitFor(wait))
        take();
}

void LocalAddressQuery::take()
{
    // Both ask() and the notifier lead here, so a call without an answer must do nothing.
    if (!m_lookup || !m_lookup->answered())
        return;
    m_ready.reset();
    // Moved out so that waiting() is already false while a failure is reported and when answered()
    // is emitted.
    const std::unique_ptr<net::HostLookupThread> lookup = std::move(m_lookup);
    runReportingErrors([&] {
        const QString address =
            QString::fromStdString(net::firstAddress(lookup->result()).toString());
        if (m_box && m_box->text() == m_textWhenAsked)
            m_box->setText(address);
    });
    emit answered();
}
