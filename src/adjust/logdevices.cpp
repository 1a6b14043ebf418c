// The devices a log is read through: the watch's, and UTF-16 and UTF-32
// decoded into the system's encoding.

#include "logdevices.h"

#include <algorithm>
#include <cstring>

namespace quarnel {

namespace {

// How much of a wide log is read and decoded at a time.
constexpr qint64 kWideReadChunk = 1 << 16;

} // namespace

WatchedDevice::WatchedDevice(QIODevice &device) : m_device(device), m_sequential(device.isSequential())
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool WatchedDevice::seek(qint64 pos)
{
    return !m_stopped && m_device.seek(pos) && QIODevice::seek(pos);
}

qint64 WatchedDevice::readData(char *data, qint64 maxSize)
{
    if (m_stopped || (m_watch && !m_watch(m_sequential ? m_bytesRead : m_device.pos()))) {
        m_stopped = true;
        return -1;
    }
    const qint64 got = m_device.read(data, maxSize);
    if (got > 0)
        m_bytesRead += got;
    else if (got < 0)
        setErrorString(m_device.errorString());
    return got;
}

WideTextDevice::WideTextDevice(QIODevice &device, const QByteArray &head) : m_device(device), m_transcoder(head)
{
    m_transcoder.transcode(head.constData(), head.size(), m_transcoded);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

WideTextDevice::~WideTextDevice() = default;

qint64 WideTextDevice::readData(char *data, qint64 maxSize)
{
    // A chunk may end inside a character, and give nothing yet: nothing
    // is returned only at the end.
    while (m_transcoded.isEmpty() && !m_done) {
        QByteArray raw(int(kWideReadChunk), Qt::Uninitialized);
        const qint64 got = m_device.read(raw.data(), kWideReadChunk);
        if (got < 0) {
            setErrorString(m_device.errorString());
            return -1;
        }
        if (got > 0) {
            m_transcoder.transcode(raw.constData(), got, m_transcoded);
        } else {
            // What the encoder still holds (a lone high surrogate) is
            // written as the toolkit writes it.
            m_transcoder.finish(m_transcoded);
            m_done = true;
        }
    }
    const qint64 moved = std::min<qint64>(maxSize, m_transcoded.size());
    std::memcpy(data, m_transcoded.constData(), std::size_t(moved));
    m_transcoded.remove(0, int(moved));
    return moved;
}

} // namespace quarnel
