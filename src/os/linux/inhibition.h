#pragma once

#include <memory>

// One request to the desktop's services over D-Bus, held while it is wanted by the first of
// them that really holds it. Each ends it by itself when the program's bus connection goes, a
// crash included.
class Inhibition
{
public:
    enum class Of {
        // The system's own suspend of an idle computer. The screen may still blank.
        IdleSuspend,
        // The screen's blanking and locking while idle.
        IdleScreen,
    };

    explicit Inhibition(Of what);
    ~Inhibition();

    void set(bool wanted);

private:
    class Asking;
    std::unique_ptr<Asking> d;
};
