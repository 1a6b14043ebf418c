// The text encoding of a log (the system's, UTF-8, UTF-16, UTF-32) and the
// decoding of a reading in it.

#ifndef QUARNEL_TEXTENCODING_H
#define QUARNEL_TEXTENCODING_H

#include <QByteArray>
#include <QString>

#include <memory>

namespace quarnel {

// The encoding in which a log's bytes are read as text: the system's, or
// UTF-8 after a UTF-8 byte-order mark. This file and its source are the only
// places that know how the toolkit converts text, which differs between Qt 5
// (QTextCodec) and Qt 6 (QStringDecoder/QStringEncoder).
class TextEncoding
{
public:
    static TextEncoding system();
    static TextEncoding utf8();

    // Decodes a piece taken from the middle of a text: a U+FEFF there is a
    // character like any other, not a byte-order mark to drop. The piece is
    // whole: a character it cuts short at its end is a replacement character,
    // as a stream would decode it when a byte that cannot go on the
    // character follows.
    QString decode(const char *data, qint64 size) const;

    // Its name, for messages.
    QString name() const;

private:
    explicit TextEncoding(bool utf8) : m_utf8(utf8) {}
    bool m_utf8;
};

// What the first bytes of a log say about its encoding.
enum class ByteOrderMark { None, Utf8, Wide };

// Recognises a UTF-8, UTF-16 or UTF-32 byte-order mark at the start of
// `head` (at least four bytes, unless the file is shorter) and gives its
// length in bytes.
ByteOrderMark detectByteOrderMark(const QByteArray &head, int *markLength);

// Turns a UTF-16 or UTF-32 log, whose byte-order mark tells which, into the
// system's 8-bit encoding, piece by piece: characters split between pieces
// come out whole. The mark itself is not text and is dropped.
class WideTextTranscoder
{
public:
    explicit WideTextTranscoder(const QByteArray &head);
    ~WideTextTranscoder();
    WideTextTranscoder(const WideTextTranscoder &) = delete;
    WideTextTranscoder &operator=(const WideTextTranscoder &) = delete;

    void transcode(const char *data, qint64 size, QByteArray &appendTo);
    // The end of the log: what the encoder still holds, a high surrogate
    // waiting for its pair, is written as the toolkit writes one followed by
    // a line break.
    void finish(QByteArray &appendTo);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Test support: makes the system encoding UTF-8 whatever the machine's
// locale says (Qt 6 always takes UTF-8 on Unix).
void useUtf8AsSystemEncoding();

} // namespace quarnel

#endif
