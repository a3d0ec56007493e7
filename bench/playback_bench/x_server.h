#pragma once
// A private X server (Xvfb) for the bench: its display name, and the CPU time it has used, so a
// picture's cost counts what the server spends putting it on the screen too.

#include <QProcess>
#include <QSize>
#include <QString>

class XServer {
public:
    ~XServer();
    // Starts Xvfb with one screen of `screen` pixels on a free display number; false when
    // Xvfb is missing or does not come up.
    bool start(QSize screen);
    QString display() const { return display_; }
    double cpu_seconds() const; // the server's CPU time so far, 0 when it is not running

private:
    QProcess process_;
    QString display_;
};
