// The text encoding of a log (the system's, UTF-8, UTF-16, UTF-32) and the
// decoding of a reading in it.

#include "textencoding.h"

#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QStringDecoder>
#include <QStringEncoder>
#else
#include <QTextCodec>
#endif

namespace quarnel {

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)

namespace {
QStringConverter::Encoding encodingOf(bool utf8)
{
    return utf8 ? QStringConverter::Utf8 : QStringConverter::System;
}
} // namespace

QString TextEncoding::decode(const char *data, qint64 size) const
{
    // Stateless: a character cut short at the end is decoded as invalid
    // instead of being kept for more bytes that never come.
    QStringDecoder decoder(encodingOf(m_utf8),
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    return decoder.decode(QByteArrayView(data, size));
}

QString TextEncoding::name() const
{
#ifdef Q_OS_WIN
    if (!m_utf8)
        return QStringLiteral("the Windows code page");
#endif
    // Qt 6 takes the system's encoding to be UTF-8 on every other platform.
    return QStringLiteral("UTF-8");
}

ByteOrderMark detectByteOrderMark(const QByteArray &head, int *markLength)
{
    *markLength = 0;
    const std::optional<QStringConverter::Encoding> found =
        QStringConverter::encodingForData(head);
    if (!found)
        return ByteOrderMark::None;
    switch (*found) {
    case QStringConverter::Utf8:
        *markLength = 3;
        return ByteOrderMark::Utf8;
    case QStringConverter::Utf16LE:
    case QStringConverter::Utf16BE:
        *markLength = 2;
        return ByteOrderMark::Wide;
    case QStringConverter::Utf32LE:
    case QStringConverter::Utf32BE:
        *markLength = 4;
        return ByteOrderMark::Wide;
    default:
        return ByteOrderMark::None;
    }
}

struct WideTextTranscoder::Private
{
    QStringDecoder decoder;
    QStringEncoder encoder{QStringConverter::System};
    QString decode(const char *data, qint64 size);
    QByteArray encode(const QString &text);
};

WideTextTranscoder::WideTextTranscoder(const QByteArray &head) : d(new Private)
{
    d->decoder = QStringDecoder(QStringConverter::encodingForData(head).value_or(QStringConverter::Utf16));
}

QString WideTextTranscoder::Private::decode(const char *data, qint64 size)
{
    return decoder.decode(QByteArrayView(data, size));
}

QByteArray WideTextTranscoder::Private::encode(const QString &text)
{
    return encoder.encode(text);
}

void useUtf8AsSystemEncoding() {}

#else // Qt 5

namespace {
constexpr int kUtf8Mib = 106;

QTextCodec *codecOf(bool utf8)
{
    return utf8 ? QTextCodec::codecForMib(kUtf8Mib) : QTextCodec::codecForLocale();
}
} // namespace

QString TextEncoding::decode(const char *data, qint64 size) const
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QString text = codecOf(m_utf8)->toUnicode(data, int(size), &state);
    // The codec keeps a character cut short at the end for more bytes.
    if (state.remainingChars != 0)
        text += QChar(QChar::ReplacementCharacter);
    return text;
}

QString TextEncoding::name() const
{
    return QString::fromLatin1(codecOf(m_utf8)->name());
}

ByteOrderMark detectByteOrderMark(const QByteArray &head, int *markLength)
{
    *markLength = 0;
    const QTextCodec *found = QTextCodec::codecForUtfText(head, nullptr);
    if (!found)
        return ByteOrderMark::None;
    if (found->mibEnum() == kUtf8Mib) {
        *markLength = 3;
        return ByteOrderMark::Utf8;
    }
    *markLength = found->name().contains("32") ? 4 : 2;
    return ByteOrderMark::Wide;
}

struct WideTextTranscoder::Private
{
    std::unique_ptr<QTextDecoder> decoder;
    std::unique_ptr<QTextEncoder> encoder;
    QString decode(const char *data, qint64 size);
    QByteArray encode(const QString &text);
};

WideTextTranscoder::WideTextTranscoder(const QByteArray &head) : d(new Private)
{
    d->decoder.reset(QTextCodec::codecForUtfText(head)->makeDecoder());
    d->encoder.reset(QTextCodec::codecForLocale()->makeEncoder(QTextCodec::IgnoreHeader));
}

QString WideTextTranscoder::Private::decode(const char *data, qint64 size)
{
    return decoder->toUnicode(data, int(size));
}

QByteArray WideTextTranscoder::Private::encode(const QString &text)
{
    return encoder->fromUnicode(text);
}

void useUtf8AsSystemEncoding()
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForMib(kUtf8Mib));
}

#endif

TextEncoding TextEncoding::system()
{
    return TextEncoding(false);
}

TextEncoding TextEncoding::utf8()
{
    return TextEncoding(true);
}

WideTextTranscoder::~WideTextTranscoder() = default;

void WideTextTranscoder::transcode(const char *data, qint64 size, QByteArray &appendTo)
{
    // The decoder takes the mark at the start for what it is. Carriage
    // returns go before encoding, as a stream drops them from the text it
    // has decoded: a surrogate pair that one stands in is then whole again.
    QString text = d->decode(data, size);
    text.remove(QLatin1Char('\r'));
    appendTo += d->encode(text);
}

void WideTextTranscoder::finish(QByteArray &appendTo)
{
    // The program ends the last line with a line feed of its own; giving the
    // encoder that line feed is what makes it let go of what it holds.
    QByteArray rest = d->encode(QStringLiteral("\n"));
    rest.chop(1);
    appendTo += rest;
}

} // namespace quarnel
