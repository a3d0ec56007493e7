#include "screen_manager.h"
#include "osd.h"
#include "room.h"
#include "room_log.h"
#include "screen.h"

namespace room {

void ScreenManager::registerScreen(const QString &name, Factory factory) {
    if (!factories_.contains(name))
        order_.append(name);
    factories_.insert(name, std::move(factory));
}

ScreenManager::~ScreenManager() {
    for (const QPointer<Screen> &s : std::as_const(screens_))
        delete s.data();
}

Screen *ScreenManager::existing(const QString &name) const { return screens_.value(name).data(); }

Screen *ScreenManager::screen(const QString &name) {
    if (Screen *s = existing(name))
        return s;
    const auto factory = factories_.constFind(name);
    if (factory == factories_.cend())
        return nullptr;
    Screen *s = (*factory)(room_, canvas_);
    screens_.insert(name, s);
    return s;
}

Screen *ScreenManager::show(const QString &name) {
    Screen *s = screen(name);
    if (!s) {
        qCWarning(lcRoom) << "no screen named" << name;
        return nullptr;
    }
    // A screen that is already the active one is only raised and focused: like a window that
    // is already in front, it does not become active again.
    const bool alreadyActive = active_ == name && s->isLoaded() && s->isVisible();
    if (!s->isLoaded())
        s->loadScreen();
    s->show();
    s->raise();
    raiseTopMost();
    s->setFocus(Qt::OtherFocusReason);
    if (!alreadyActive) {
        active_ = name;
        s->activateScreen();
    }
    room_.frontChanged();
    return s;
}

void ScreenManager::focus(const QString &name) {
    if (!name.isEmpty())
        show(name);
}

void ScreenManager::unload(const QString &name) {
    Screen *s = screen(name);
    if (!s) {
        qCDebug(lcRoom) << "nothing to unload under" << name;
        return;
    }
    s->unloadScreen();
    if (active_ == name)
        active_.clear();
    room_.frontChanged();
}

Screen *ScreenManager::front() const {
    // A widget's children are kept in stacking order, the highest last.
    const QObjectList kids = canvas_->children();
    for (auto kid = kids.crbegin(); kid != kids.crend(); ++kid) {
        auto *s = qobject_cast<Screen *>(*kid);
        if (s && s->isLoaded() && s->isVisible() && !top_most_.contains(s->objectName()))
            return s;
    }
    return nullptr;
}

void ScreenManager::raiseTopMost() {
    for (const QString &name : std::as_const(top_most_))
        if (Screen *s = existing(name); s && s->isVisible())
            s->raise();
    // The on-screen display stays above every screen, the top-most ones too.
    if (Osd *osd = room_.osd(); osd && osd->isVisible())
        osd->raise();
}

} // namespace room
