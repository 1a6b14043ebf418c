// The devices a log is read through before its lines are framed: one that
// asks the run's watch before each read (progress, and a stop), and one that
// decodes a UTF-16 or UTF-32 log into the system's encoding.

#ifndef QUARNEL_LOGDEVICES_H
#define QUARNEL_LOGDEVICES_H

#include "textencoding.h"

#include <QByteArray>
#include <QIODevice>

#include <functional>
#include <memory>

namespace quarnel {

// Reads `device` as it is, but asks the watch before every read how far into
// the log the reading is (bytes read so far where the device cannot seek,
// else its position: a stretch read twice does not count twice). When the
// watch says no, the read fails and stays failed.
class WatchedDevice : public QIODevice
{
public:
    using Watch = std::function<bool(qint64 bytesRead)>;
    explicit WatchedDevice(QIODevice &device);

    void setWatch(Watch watch) { m_watch = std::move(watch); }
    bool stopped() const { return m_stopped; }
    bool isSequential() const override { return m_sequential; }
    qint64 size() const override { return m_device.size(); }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &m_device;
    // A file asks the system each time; it does not change while read.
    const bool m_sequential;
    Watch m_watch;
    qint64 m_bytesRead = 0;
    bool m_stopped = false;
};

// A UTF-16 or UTF-32 log, whose first bytes `head` (already read, with the
// byte-order mark) tell which, as the system's 8-bit encoding: an
// ASCII-compatible text that reads once, front to back.
class WideTextDevice : public QIODevice
{
public:
    WideTextDevice(QIODevice &device, const QByteArray &head);
    ~WideTextDevice() override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &m_device;
    WideTextTranscoder m_transcoder;
    QByteArray m_transcoded; // decoded, not yet read
    bool m_done = false;     // the transcoder has given its last
};

} // namespace quarnel

#endif
