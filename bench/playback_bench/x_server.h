#pragma once
// A private X server (Xvfb) for the bench: its display name, and the CPU time it has used, so a
// picture's cost counts what the server spends putting it on the screen too.

#include <QProcess>
#include <QSize>
#include <QString>

class XServer {
public:
    ~XServer();
    // Starts Xvfb with one screen of `screen` pixels on a display number that neither a lock
    // file nor a socket claims; false when Xvfb is missing or does not come up. The server
    // stops with the bench, also when the bench is killed. Call it on the main thread.
    bool start(QSize screen);
    QString display() const { return display_; }
    double cpu_seconds() const; // the server's CPU time so far, 0 when it is not running

private:
    QProcess process_;
    QString display_;
};
