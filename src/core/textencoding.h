// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A stretch of a text: where it starts and how many UTF-16 units it holds.
struct TextSpan
{
    qsizetype start = 0;
    qsizetype length = 0;

    friend bool operator==(const TextSpan &, const TextSpan &) = default;
};

// Bytes read in an encoding: the characters read, and the runs of bytes that
// make no character, each with the place in text it lay before and its place
// in the bytes. Every byte is either in a character's bytes or in such a run.
struct DecodedText
{
    struct Unshown
    {
        enum class Kind {
            Invalid,       // no character in the encoding
            StateSwitch,   // read, but only to switch the encoding's state
            ByteOrderMark, // the leading signature of a Unicode encoding
        };
        qsizetype at = 0;
        qsizetype from = 0;
        QByteArray bytes;
        Kind kind = Kind::Invalid;
    };
    QString text;
    QList<Unshown> unshown; // in the order of the bytes
};

// Text written in an encoding: its bytes, and the characters the encoding
// cannot carry (the bytes are then of no use).
struct EncodedText
{
    QByteArray bytes;
    QList<TextSpan> unencodable; // in order
};

// An encoding that ICU's converters know, by any of its names. Nothing is
// ever replaced or left out silently: invalid bytes, bytes that only switch
// the encoding's state and characters that cannot be carried are reported
// where they lie.
class TextEncoding
{
public:
    static inline const QString Utf8 = QStringLiteral("UTF-8");

    // UTF-8.
    TextEncoding() = default;
    // Empty when ICU knows no encoding by that name.
    static std::optional<TextEncoding> named(const QString &name);

    // The name it was asked for by.
    QString name() const { return m_name; }
    bool isUtf8() const { return m_name == Utf8; }

    DecodedText decode(const QByteArray &bytes) const;
    EncodedText encode(const QString &text) const;

    friend bool operator==(const TextEncoding &, const TextEncoding &) = default;

private:
    explicit TextEncoding(const QString &name)
        : m_name(name)
    {
    }

    QString m_name = Utf8;
};
