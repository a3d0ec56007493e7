#pragma once
// The staff program's own state: its data folder, the singer current in the singer grid
// (read afresh at every use, so the song window follows that grid) and the preview's file.

#include <QString>

#include <functional>
#include <optional>

namespace admin {

struct CurrentSinger {
    qint64 id = 0;
    QString name;
};

class AdminState {
public:
    QString data_folder;
    // Full path of the file the preview last opened.
    QString preview_file;

    // The singer grid publishes its current row here.
    void set_current_singer_source(std::function<std::optional<CurrentSinger>()> source) {
        current_singer_source_ = std::move(source);
    }
    std::optional<CurrentSinger> current_singer() const {
        return current_singer_source_ ? current_singer_source_() : std::nullopt;
    }
    std::optional<qint64> current_singer_id() const {
        const auto s = current_singer();
        return s ? std::optional<qint64>(s->id) : std::nullopt;
    }
    QString current_singer_name() const {
        const auto s = current_singer();
        return s ? s->name : QString();
    }

    QString pictureFolder() const { return data_folder + QStringLiteral("/pic"); }

private:
    std::function<std::optional<CurrentSinger>()> current_singer_source_;
};

} // namespace admin
