#pragma once
// The phone page's requests and their answers, apart from any socket: the page itself (files
// compiled into the program) and a small JSON API under /t/TOKEN/api/. Every act goes through
// the room's own procedures, as the remote control's keys do:
//   GET  api/songs?q=TEXT&page=N&size=N     songs by title initials, title text or singer name
//   GET  api/songs?singer=ID&page=N&size=N  a singer's songs
//   GET  api/singers?kind=K&page=N&size=N   visible singers of kind 1..3, newest first
//   GET  api/singers/ID/picture             the singer's picture, small (JPEG)
//   GET  api/queue                          the song playing and the waiting songs in play order,
//                                           with an ETag: If-None-Match of an unchanged queue is 304
//   POST api/order   {"song": ID}           order a song
//   POST api/front   {"entry": ID}          move a waiting song to the front
//   POST api/remove  {"entry": ID}          remove a waiting song
//   GET  api/scores                         this group's scores, the latest first, and the
//                                           best of the night (catalogue/score_store.h)
//   GET  api/pitch                          whether the pitch strip is on: {"on": true|false}
//   POST api/pitch   {"on": true|false}     turns it on or off (as key P), answers the same
//   POST api/cheer   {"sound": NAME}        play an atmosphere sound: applause, cheering, whistle, boos
// Anything else under the token is 404; a wrong or old token is 403 and changes nothing (the
// page's own addresses answer a short page in Chinese that asks for the new QR code, the API
// its JSON error).

#include "http_message.h"

#include <memory>

namespace catalogue {
class PhoneCatalogue;
}

namespace room {
class Room;
class SingerPhotos;
}

namespace phone {

class AccessToken;

class PhoneApi {
public:
    static constexpr int kMaxBodyBytes = 4096;
    static constexpr int kMaxQueryCharacters = 64;
    static constexpr int kDefaultSongPage = 20;
    static constexpr int kDefaultSingerPage = 12;
    static constexpr int kMaxSingerPage = 24;

    PhoneApi(room::Room &room, const AccessToken &token);
    ~PhoneApi();
    PhoneApi(const PhoneApi &) = delete;
    PhoneApi &operator=(const PhoneApi &) = delete;

    Reply answer(const Request &request);

private:
    Reply answerUnderToken(const Request &request, const QString &rest);
    Reply staticFile(const QString &name);
    // The API's requests, each checked for its method already.
    Reply songs(const Request &request);
    Reply singers(const Request &request);
    Reply queue(const Request &request);
    Reply order(const Request &request);
    Reply moveToFront(const Request &request);
    Reply remove(const Request &request);
    Reply scores(const Request &request);
    Reply pitch(const Request &request);
    Reply cheer(const Request &request);
    Reply singerPicture(qint64 singerId);

    room::Room &room_;
    const AccessToken &token_;
    std::unique_ptr<catalogue::PhoneCatalogue> phone_catalogue_;
    std::unique_ptr<room::SingerPhotos> photos_;
};

} // namespace phone
