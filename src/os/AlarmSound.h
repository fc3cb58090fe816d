#pragma once

#include <QObject>

#include <memory>

// The desktop's alarm sound, played over and over until stopped. Nothing of sound is loaded
// until the first start(). Where nothing can be played (no sound server, no sound theme),
// start() does nothing and the log says once why.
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
    // The sound has played once; error: libcanberra's code, negative for a failure.
    void played(int error);

    struct Platform;
    std::unique_ptr<Platform> d;
};
