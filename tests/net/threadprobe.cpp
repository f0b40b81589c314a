// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Makes an endpoint on its main thread, calls the member named by its
// argument from another thread, and exits 0 if that returned. Debug builds
// are meant to abort instead, for every member but handOverFd() and
// refusalFd().
#include "net/udpserver.h"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

// Looks the argument up in a table of calls that all act on one endpoint, then runs the chosen
// call on a second thread. A call that throws still ends in exit status 0, as one that returns
// does. Status 2 stands for a wrong argument count or an unknown name.
int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    // Held by pointer so that the "destructor" entry can destroy the endpoint from the other
    // thread with reset(). After that entry has run, s refers to a destroyed object and must not
    // be used.
    auto server = std::make_unique<net::UdpServer>();
    net::UdpServer &s = *server;
    const std::map<std::string, std::function<void()>> calls = {
        {"handOverFd", [&] { s.handOverFd(); }},
        {"refusalFd", [&] { s.refusalFd(); }},
        {"takeRefusals",
         [&] {
             std::vector<net::Refusal> refusals;
             s.takeRefusals(refusals);
         }},
        {"DefaultPort", [&] { s.DefaultPort(); }},
        {"setDefaultPort", [&] { s.setDefaultPort(0); }},
        {"Active", [&] { s.Active(); }},
        {"setActive", [&] { s.setActive(true); }},
        {"Bindings", [&] { s.Bindings(); }},
        {"boundPort", [&] { s.boundPort(); }},
        {"receiveBufferSize", [&] { s.receiveBufferSize(); }},
        {"requestedReceiveBuffer", [&] { s.requestedReceiveBuffer(); }},
        {"setRequestedReceiveBuffer", [&] { s.setRequestedReceiveBuffer(1); }},
        {"setOnUDPRead", [&] { s.setOnUDPRead({}); }},
        {"send", [&] { s.send("127.0.0.1", 9, "x"); }},
        {"setHostLookup", [&] { s.setHostLookup(net::systemLookup); }},
        {"counters", [&] { s.counters(); }},
        {"resetCounters", [&] { s.resetCounters(); }},
        {"runPendingHandOver", [&] { s.runPendingHandOver(); }},
        {"startLoad", [&] { s.startLoad("127.0.0.1", 9, {}); }},
        {"stopLoad", [&] { s.stopLoad(); }},
        {"loadProgress", [&] { s.loadProgress(); }},
        {"setCopyingLoad", [&] { s.setCopyingLoad(true); }},
        {"takeLoadCopies",
         [&] {
             net::LoadCopies copies;
             s.takeLoadCopies(copies);
         }},
        {"setMeasuring", [&] { s.setMeasuring(true); }},
        {"measuring", [&] { s.measuring(); }},
        {"takeMeasureInterval", [&] { s.takeMeasureInterval(); }},
        {"destructor", [&] { server.reset(); }},
    };
    const auto call = calls.find(argv[1]);
    if (call == calls.end()) {
        std::fprintf(stderr, "no member %s\n", argv[1]);
        return 2;
    }
    // An exception leaving a thread function calls std::terminate, which would abort the process
    // and look like the abort a debug build is meant to give. Swallowing it keeps the two apart.
    std::thread other([&] {
        try {
            call->second();
        } catch (...) {
        }
    });
    // The thread uses call, calls and server by reference, so it has to end before main leaves
    // their scope.
    other.join();
    return 0;
}
