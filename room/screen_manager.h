#pragma once
// The room's screens by name: created when first named, loaded when first shown, brought to
// the front and activated on every showing, unloaded (controls gone, object kept) on request.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace room {

class Room;
class Screen;

class ScreenManager {
public:
    using Factory = std::function<Screen *(Room &, QWidget *canvas)>;

    ScreenManager(Room &room, QWidget *canvas) : room_(room), canvas_(canvas) {}
    ~ScreenManager(); // deletes the screens it created
    ScreenManager(const ScreenManager &) = delete;
    ScreenManager &operator=(const ScreenManager &) = delete;

    template <class ScreenClass>
    void add(const QString &name) {
        registerScreen(name, [](Room &room, QWidget *canvas) -> Screen * { return new ScreenClass(room, canvas); });
    }
    void registerScreen(const QString &name, Factory factory);
    bool isRegistered(const QString &name) const { return factories_.contains(name); }
    QStringList registeredNames() const { return order_; }

    // The screen object, created (its creation step runs) when it does not exist yet;
    // nullptr for a name no screen is registered under.
    Screen *screen(const QString &name);
    // The screen object when it exists already; never creates one.
    Screen *existing(const QString &name) const;

    // Loads the screen if needed, shows it, brings it to the front (top-most screens stay
    // above it), gives it the keyboard focus and activates it unless it already was the
    // active screen. Unknown names are logged and ignored (nullptr).
    Screen *show(const QString &name);
    // Gives the keyboard focus to a screen: like a window that receives the focus, it comes
    // to the front (loaded if needed) and is activated. An empty name does nothing.
    void focus(const QString &name);
    // Destroys the screen's controls; the object and its members survive. A registered screen
    // that does not exist yet is created first; unknown names are ignored.
    void unload(const QString &name);
    // The loaded screen highest in the stacking order, top-most screens aside: the menu screen
    // the guests see (or would see with the video parked aside). nullptr before the first.
    Screen *front() const;
    // Screens that stay above every other screen (the play screen).
    void setTopMost(const QString &name) { top_most_.append(name); }

    QWidget *canvas() const { return canvas_; }

private:
    void raiseTopMost();

    Room &room_;
    QWidget *canvas_;
    QHash<QString, Factory> factories_;
    QStringList order_;
    QHash<QString, QPointer<Screen>> screens_; // children of the canvas (the play screen: of its window)
    QStringList top_most_;
    QString active_; // the screen activated last
};

} // namespace room
