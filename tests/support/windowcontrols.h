// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "ui/sendbox.h"
#include "ui/statisticsstrip.h"
#include "ui/unencodablemarks.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QWidget>

// The main window's controls as a user meets them, found by their object
// names: a missing one ends the program at once.
struct WindowControls
{
    // Members are initialised in the order they are declared, so the first missing control in that
    // order is the one the fatal message names. The last two are looked up by type alone. Once the
    // constructor returns, no pointer is null, and tests use them unchecked.
    explicit WindowControls(const QWidget &window)
        : settingsGroup(found<QGroupBox>(window, "GroupBox1"))
        , peerAddressEdit(found<QLineEdit>(window, "rip"))
        , peerPortEdit(found<QLineEdit>(window, "rprt"))
        , localAddressEdit(found<QLineEdit>(window, "locip"))
        , localPortEdit(found<QLineEdit>(window, "locprt"))
        , startButton(found<QPushButton>(window, "Button1"))
        , stopButton(found<QPushButton>(window, "Button6"))
        , splitter(found<QSplitter>(window, "Splitter1"))
        , sendGroup(found<QGroupBox>(window, "GroupBox2"))
        , sendBox(found<SendBox>(window, "sndmemo"))
        , sendPanel(found<QWidget>(window, "Panel2"))
        , sendButton(found<QPushButton>(window, "Button3"))
        , hexSendBox(found<QCheckBox>(window, "CheckBox1"))
        , receiveGroup(found<QGroupBox>(window, "GroupBox3"))
        , receiveLog(found<QPlainTextEdit>(window, "revmemo"))
        , peerList(found<QListView>(window, "ListBox1"))
        , receivePanel(found<QWidget>(window, "Panel3"))
        , clearLogButton(found<QPushButton>(window, "Button4"))
        , clearPeersButton(found<QPushButton>(window, "Button5"))
        , hexDisplayBox(found<QCheckBox>(window, "CheckBox2"))
        , bottomPanel(found<QWidget>(window, "Panel1"))
        , bannerCaption(found<QLabel>(window, "StaticText5"))
        , quitButton(found<QPushButton>(window, "Button2"))
        , statisticsStrip(found<StatisticsStrip>(window))
        , unencodableMarks(found<UnencodableMarks>(window))
    {
    }

    // These and the pointers below belong to the window's object tree, not to this struct. They
    // dangle once the window is destroyed, so nothing may keep them longer than the window itself.
    QGroupBox *settingsGroup;
    QLineEdit *peerAddressEdit;
    QLineEdit *peerPortEdit;
    QLineEdit *localAddressEdit;
    QLineEdit *localPortEdit;
    QPushButton *startButton;
    QPushButton *stopButton;

    QSplitter *splitter;
    QGroupBox *sendGroup;
    SendBox *sendBox;
    QWidget *sendPanel;
    QPushButton *sendButton;
    QCheckBox *hexSendBox;
    QGroupBox *receiveGroup;
    QPlainTextEdit *receiveLog;
    QListView *peerList;
    QWidget *receivePanel;
    QPushButton *clearLogButton;
    QPushButton *clearPeersButton;
    QCheckBox *hexDisplayBox;

    QWidget *bottomPanel;
    QLabel *bannerCaption;
    QPushButton *quitButton;
    StatisticsStrip *statisticsStrip;
    // What marks and refuses text the encoding cannot carry in the send box.
    UnencodableMarks *unencodableMarks;

private:
    // The one named name, or without a name the only one of its kind.
    template <typename Control>
    static Control *found(const QWidget &window, const char *name = nullptr)
    {
        // findChild searches the whole tree below the window, not just its direct children. It
        // matches the type as well as the name: a QLabel named "rip" does not count as the
        // QLineEdit asked for. Without a name the first match is taken, so the lookup by type
        // suits only classes the window holds once.
        auto *control = name ? window.findChild<Control *>(QString::fromLatin1(name))
                             : window.findChild<Control *>();
        // Stopping here names the missing control, where a null pointer would crash later in some
        // unrelated test. For a lookup by type the quoted name is empty and only the class tells.
        if (!control)
            qFatal("the window has no %s named \"%s\"", Control::staticMetaObject.className(),
                   name ? name : "");
        return control;
    }
};
