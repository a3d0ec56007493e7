// Placeholder so that the tree builds; the GStreamer implementation replaces it.
#include "engine.h"
#include "video_view.h"

namespace playback {

struct Engine::Impl {
    int play_state = -1;
    int media_kind = 0;
    int volume = 0;
    VideoView *view = nullptr;
};

EngineOptions EngineOptions::fromEnvironment() { return {}; }
Engine::Engine(EngineOptions, QObject *parent) : QObject(parent), d(std::make_unique<Impl>()) {}
Engine::~Engine() = default;
int Engine::build_graph(const QString &) { return 0; }
int Engine::connect_source(const QString &) { return 0; }
void Engine::render_streams(const QString &) {}
void Engine::release_graph() {}
bool Engine::has_graph() const { return false; }
int Engine::media_kind() const { return d->media_kind; }
int Engine::play_state() const { return d->play_state; }
void Engine::set_play_state(int s) { d->play_state = s; }
int Engine::read_state() { return d->play_state; }
void Engine::pause_resume() {}
void Engine::stop_playback() {}
void Engine::select_channel(int) {}
void Engine::volume_up() {}
void Engine::volume_down() {}
int Engine::volume() const { return d->volume; }
void Engine::set_volume(int v) { d->volume = v; }
int Engine::song_volume(double) { return 0; }
int Engine::completion_code() const { return 0; }
QString Engine::last_error() const { return {}; }
double Engine::duration() const { return 0; }
double Engine::position() const { return 0; }
void Engine::seek(double) {}
void Engine::stop() {}
void Engine::run() {}
QSize Engine::video_size() const { return {}; }
void Engine::set_video_view(VideoView *v) { d->view = v; }
VideoView *Engine::video_view() const { return d->view; }
double Engine::tone_power(double, int) const { return 0; }

} // namespace playback
