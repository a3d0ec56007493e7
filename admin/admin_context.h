#pragma once
// What the staff program's forms share: the installation (settings and catalogue), the
// catalogue access, the pinyin keys, the preview engine, the program state and the two
// person-facing interfaces. Made once at start-up.

#include "action_guard.h"
#include "admin_state.h"
#include "interaction.h"

#include "catalogue/admin_catalogue.h"
#include "catalogue/pinyin.h"
#include "catalogue/startup.h"
#include "playback/engine.h"

#include <functional>
#include <memory>

class QTextStream;

namespace admin {

class AdminContext {
public:
    AdminContext(catalogue::Installation installation, Notifier &notifier, FileChooser &files,
                 playback::EngineOptions engineOptions = playback::EngineOptions::fromEnvironment());
    AdminContext(const AdminContext &) = delete;
    AdminContext &operator=(const AdminContext &) = delete;

    catalogue::Installation installation;
    catalogue::AdminCatalogue catalogue;
    catalogue::PinyinAbbreviator pinyin;
    playback::Engine engine;
    AdminState state;
    Notifier &notifier;
    FileChooser &files;

    // Runs `work`; any failure becomes one message and the form goes on. Returns false when
    // `work` failed.
    bool guarded(const std::function<void()> &work);
};

// Start-up: reads setup.ini and opens ktv.db in `folder`. A failure is shown as one critical
// message naming the file (and written to stderr); the result is then empty.
std::unique_ptr<AdminContext> startAdmin(const QString &folder, Notifier &notifier, FileChooser &files,
                                         playback::EngineOptions engineOptions = playback::EngineOptions::fromEnvironment());

// `songadmin --create-catalogue`: makes an empty ktv.db in `folder`, or, when the folder's
// house.ini names a server, the house catalogue there, with the singers and songs of the
// folder's ktv.db when it has one. 0 when made (or a house catalogue of this version is
// already there), 1 with a message on `err` when it cannot be made.
int createCatalogueCommand(const QString &folder, QTextStream &err);

} // namespace admin
