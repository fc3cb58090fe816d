#pragma once

#include <QObject>

#include <memory>

// The desktop's alarm sound, played over and over until stopped. Nothing of sound is loaded
// until the first start(). Where it cannot be played (no sound server, the server gone, no
// sound device), it is tried again every few seconds until stopped, and the log says once an
// outage why.
class AlarmSound
{
public:
    virtual ~AlarmSound() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

// The backend for the platform this program was built for.
class SystemAlarmSound : public QObject, public AlarmSound
{
    Q_OBJECT

public:
    explicit SystemAlarmSound(QObject* parent = nullptr);
    ~SystemAlarmSound() override;

    void start() override;
    void stop() override;

private:
    struct Platform;
    std::unique_ptr<Platform> d;
};
