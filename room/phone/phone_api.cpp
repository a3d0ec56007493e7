/*
 * Turns each parsed request into the phone page's reply. answer accepts only paths under /t/TOKEN,
 * compares the token, redirects the bare token address, and bounds the body and the path's
 * characters. It then calls answerUnderToken, turning any exception from it into a logged 500.
 * answerUnderToken serves the page files, dispatches API paths from a table by path and method,
 * and matches singer pictures by pattern. The handlers read query items or JSON bodies through
 * number, numberItem and bodyId, act on the room and its catalogue, and answer JSON built by json
 * and error.
 */
#include "phone_api.h"
#include "access_token.h"
#include "phone_log.h"

#include "room/play_screen.h"
#include "room/room.h"
#include "room/singer_list_screen.h"

#include "catalogue/phone_catalogue.h"
#include "catalogue/score_store.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <optional>

namespace phone {

namespace {

using Status = int;
// Every status answered here has its own reason phrase in serializeReply.
constexpr Status kOk = 200;
constexpr Status kBadRequest = 400;
constexpr Status kForbidden = 403;
constexpr Status kNotFound = 404;
constexpr Status kMethodNotAllowed = 405;
constexpr Status kConflict = 409;
constexpr Status kPayloadTooLarge = 413;
constexpr Status kServerError = 500;
constexpr Status kServiceUnavailable = 503;

// The page's files: the only files ever served, each read from the program's resources.
struct WebFile {
    const char *name;     // as it follows /t/TOKEN/
    const char *resource;
    const char *mimeType;
};
// The empty name is the page itself, served at /t/TOKEN/.
constexpr WebFile kWebFiles[] = {
    {"", ":/phone/web/index.html", "text/html; charset=utf-8"},
    {"app.js", ":/phone/web/app.js", "text/javascript; charset=utf-8"},
    {"style.css", ":/phone/web/style.css", "text/css; charset=utf-8"},
};
// Answered for an old or wrong token instead of the page.
constexpr WebFile kExpiredPage = {"expired.html", ":/phone/web/expired.html", "text/html; charset=utf-8"};

// Singer pictures are sent at most this size (the page shows them as small cards).
constexpr QSize kPictureSize(160, 200);

// The reply keeps Reply's default application/json type, and the status defaults to 200.
Reply json(const QJsonObject &object, Status status = kOk) {
    Reply reply;
    reply.status = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

// For example, error(404, "no such page") gives the body {"error":"no such page"} with status 404.
Reply error(Status status, const QString &what) { return json({{QStringLiteral("error"), what}}, status); }

// A whole number from min to max written plainly in decimal, or nothing.
std::optional<qint64> number(const QString &text, qint64 min, qint64 max) {
    // Up to 18 digits and nothing else: no sign and no spaces. Eighteen digits stay below qint64's
    // maximum, so toLongLong cannot overflow.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const qint64 value = text.toLongLong();
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

// A query item: its default when absent, nothing when present but not a number in range.
std::optional<qint64> numberItem(const QUrlQuery &query, const QString &key, qint64 fallback, qint64 min, qint64 max) {
    // An absent item gives the fallback unchecked. A present one, even an empty one, must pass
    // number, so "page=" is refused.
    if (!query.hasQueryItem(key))
        return fallback;
    // The value is decoded first, so "page=%31" reads as 1.
    return number(query.queryItemValue(key, QUrl::FullyDecoded), min, max);
}

// The id field of a JSON object body, or nothing.
std::optional<qint64> bodyId(const QByteArray &body, const QString &field) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // Malformed JSON, an array or a bare scalar each give nothing.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue value = document.object().value(field);
    // A number sent as a string, such as "12", is refused.
    if (!value.isDouble())
        return std::nullopt;
    const double id = value.toDouble();
    // Only whole numbers from 1 to 2^53 − 1 are accepted, the range in which a double holds every
    // integer exactly. 3.5 fails the round trip through qint64, and 0 fails the lower bound. The
    // range test comes first, so the cast is only made on values qint64 can hold.
    if (id < 1 || id > 9007199254740991.0 || id != double(qint64(id)))
        return std::nullopt;
    return qint64(id);
}

// What follows /t/TOKEN/ may name a page file or an API path, nothing else: letters, digits,
// ".", "-", "_" between single slashes, no "." or ".." segment, no escapes (an encoded slash
// or dot never reaches a name).
bool plainPath(const QString &rest) {
    // "api/queue", "app.js" and the empty name pass. "a//b" and "x%2Fy" fail the pattern. ".."
    // passes the pattern, so the loop below refuses it.
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._-]*(/[A-Za-z0-9._-]+)*$"));
    if (!allowed.match(rest).hasMatch())
        return false;
    for (const QString &segment : rest.split(QLatin1Char('/')))
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    return true;
}

// If the resource is missing, the reply is a JSON 404. Otherwise the whole file is the body, with
// the file's type and the given status (403 for the expired page).
Reply webFile(const WebFile &file, Status status = kOk) {
    QFile resource(QString::fromLatin1(file.resource));
    if (!resource.open(QIODevice::ReadOnly))
        return error(kNotFound, QStringLiteral("no such page"));
    Reply reply;
    reply.status = status;
    reply.mimeType = file.mimeType;
    reply.body = resource.readAll();
    return reply;
}

} // namespace

// The phone catalogue works over the room's database for the room's own name, and both owned
// objects live as long as this PhoneApi.
PhoneApi::PhoneApi(room::Room &room, const AccessToken &token)
    : room_(room), token_(token), phone_catalogue_(std::make_unique<catalogue::PhoneCatalogue>(room.database(), room.catalogue().room())),
      photos_(std::make_unique<room::SingerPhotos>(8 * 1024)) {}

// Defined here, where the owned types are complete, as unique_ptr's deleter requires.
PhoneApi::~PhoneApi() = default;

Reply PhoneApi::answer(const Request &request) {
    // Group 1 is the token, possibly empty. Group 2 is the slash and everything after it, and
    // group 3 is what follows that slash. "/t/abc" matches without group 2.
    static const QRegularExpression underToken(QStringLiteral("^/t/([^/]*)(/(.*))?$"));
    const QRegularExpressionMatch match = underToken.match(request.path);
    if (!match.hasMatch())
        return error(kNotFound, QStringLiteral("no such page"));
    // The token is checked before the path's own checks, so a wrong token never reaches a route or
    // a file.
    if (!token_.matches(match.captured(1))) {
        // A guest who opens an old address in the browser reads what to do; the page's
        // script, calling the API, gets JSON.
        if (match.captured(3).startsWith(QLatin1String("api/")))
            return error(kForbidden, QStringLiteral("expired"));
        return webFile(kExpiredPage, kForbidden);
    }
    if (!match.hasCaptured(2)) {
        // The room's address without its last slash: the page lives one level down.
        Reply reply;
        reply.status = 301;
        reply.mimeType = "text/plain";
        // For "/t/abc" the Location is "/t/abc/", built from the path as sent.
        reply.headers.append(qMakePair(QByteArray("Location"), request.path.toLatin1() + '/'));
        return reply;
    }
    // A body that fits the connection's bound may still pass kMaxBodyBytes. It is refused with 413
    // before any handler parses it.
    if (request.body.size() > kMaxBodyBytes)
        return error(kPayloadTooLarge, QStringLiteral("request too large"));
    const QString rest = match.captured(3);
    if (!plainPath(rest))
        return error(kNotFound, QStringLiteral("no such page"));
    // An exception from a handler becomes a logged 500, so the phone still gets an answer and the
    // exception does not travel out of answer.
    try {
        return answerUnderToken(request, rest);
    } catch (const std::exception &e) {
        qCWarning(lcPhone).noquote() << "phone request" << request.method << rest << "failed:" << e.what();
        return error(kServerError, QStringLiteral("the room could not answer"));
    }
}

// Methods are compared exactly and with case, so "get" counts as neither GET nor POST.
Reply PhoneApi::answerUnderToken(const Request &request, const QString &rest) {
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    static const QRegularExpression picture(QStringLiteral("^api/singers/([0-9]{1,18})/picture$"));

    // Page files are matched first and take GET only.
    for (const WebFile &file : kWebFiles) {
        if (rest == QLatin1String(file.name))
            return get ? staticFile(rest) : error(kMethodNotAllowed, QStringLiteral("GET only"));
    }
    enum class Method { Get, Post, GetOrPost };
    struct Route {
        const char *path;
        Method method;
        Reply (PhoneApi::*handler)(const Request &);
    };
    // Each path appears once and is compared exactly. A matching path with the wrong method gets a
    // 405 that names the allowed one.
    static constexpr Route kRoutes[] = {
        {"api/songs", Method::Get, &PhoneApi::songs},       {"api/singers", Method::Get, &PhoneApi::singers},
        {"api/queue", Method::Get, &PhoneApi::queue},       {"api/order", Method::Post, &PhoneApi::order},
        {"api/front", Method::Post, &PhoneApi::moveToFront}, {"api/remove", Method::Post, &PhoneApi::remove},
        {"api/scores", Method::Get, &PhoneApi::scores},     {"api/pitch", Method::GetOrPost, &PhoneApi::pitch},
        {"api/cheer", Method::Post, &PhoneApi::cheer},
    };
    for (const Route &route : kRoutes) {
        if (rest != QLatin1String(route.path))
            continue;
        if (route.method == Method::Get && !get)
            return error(kMethodNotAllowed, QStringLiteral("GET only"));
        if (route.method == Method::Post && !post)
            return error(kMethodNotAllowed, QStringLiteral("POST only"));
        if (route.method == Method::GetOrPost && !get && !post)
            return error(kMethodNotAllowed, QStringLiteral("GET or POST only"));
        // Calls the route's member handler on this PhoneApi through its pointer to member.
        return (this->*route.handler)(request);
    }
    // Picture paths carry an id, so they are matched by pattern after the fixed routes. The
    // pattern already limits the id to 1 to 18 digits.
    if (const QRegularExpressionMatch m = picture.match(rest); m.hasMatch()) {
        // number still refuses 0, which the pattern allows, so "api/singers/0/picture" answers
        // 404.
        const auto id = number(m.captured(1), 1, std::numeric_limits<qint64>::max());
        if (!id)
            return error(kNotFound, QStringLiteral("no such singer"));
        return get ? singerPicture(*id) : error(kMethodNotAllowed, QStringLiteral("GET only"));
    }
    return error(kNotFound, QStringLiteral("no such page"));
}

// A name not in kWebFiles answers 404, as answerUnderToken's own loop would.
Reply PhoneApi::staticFile(const QString &name) {
    for (const WebFile &file : kWebFiles)
        if (name == QLatin1String(file.name))
            return webFile(file);
    return error(kNotFound, QStringLiteral("no such page"));
}

namespace {

QJsonObject songJson(const catalogue::ListedSong &listed) {
    // Ids go out as doubles, since QJsonValue has no integer type. Values up to 2^53 stay exact.
    return {{QStringLiteral("id"), double(listed.song.id)},
            {QStringLiteral("title"), listed.song.name},
            {QStringLiteral("singer"), listed.singers},
            {QStringLiteral("waiting"), listed.waiting}};
}

} // namespace

Reply PhoneApi::songs(const Request &request) {
    const QUrlQuery &query = request.query;
    // page and size default to 1 and kDefaultSongPage, and a present value must lie within the
    // catalogue's bounds. So "size=0" or "page=x" answers 400.
    const auto page = numberItem(query, QStringLiteral("page"), 1, 1, catalogue::PhoneCatalogue::kMaxPage);
    const auto size = numberItem(query, QStringLiteral("size"), kDefaultSongPage, 1, catalogue::PhoneCatalogue::kMaxPageSize);
    if (!page || !size)
        return error(kBadRequest, QStringLiteral("page and size are numbers within bounds"));
    catalogue::SongPage found;
    // A singer item lists that singer's songs and ignores q. Its default of 0 is never used,
    // because the item is known to be present here.
    if (query.hasQueryItem(QStringLiteral("singer"))) {
        const auto singer = numberItem(query, QStringLiteral("singer"), 0, 1, std::numeric_limits<qint64>::max());
        if (!singer)
            return error(kBadRequest, QStringLiteral("singer is a singer's id"));
        found = phone_catalogue_->singerSongs(*singer, int(*page), int(*size));
    } else {
        // The text is decoded and trimmed, so "q=%20abc%20" searches for "abc".
        const QString text = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
        // The length is counted in UTF-16 code units of the trimmed text.
        if (text.size() > kMaxQueryCharacters)
            return error(kBadRequest, QStringLiteral("search text of %1 characters at most").arg(kMaxQueryCharacters));
        found = phone_catalogue_->findSongs(text, int(*page), int(*size));
    }
    QJsonArray list;
    for (const catalogue::ListedSong &listed : found.songs)
        list.append(songJson(listed));
    return json({{QStringLiteral("songs"), list}, {QStringLiteral("page"), found.page}, {QStringLiteral("more"), found.more}});
}

Reply PhoneApi::singers(const Request &request) {
    const QUrlQuery &query = request.query;
    // kind takes 1 to 3 and defaults to 1, and size is bounded by kMaxSingerPage.
    const auto kind = numberItem(query, QStringLiteral("kind"), 1, 1, 3);
    const auto page = numberItem(query, QStringLiteral("page"), 1, 1, catalogue::PhoneCatalogue::kMaxPage);
    const auto size = numberItem(query, QStringLiteral("size"), kDefaultSingerPage, 1, kMaxSingerPage);
    if (!kind || !page || !size)
        return error(kBadRequest, QStringLiteral("kind 1 to 3, page and size numbers within bounds"));
    const auto found = room_.catalogue().visibleSingers(int(*kind), int(*page), int(*size));
    QJsonArray list;
    for (const catalogue::Singer &singer : found.singers) {
        // Only whether photoPath returns a path is reported here. The picture itself is loaded
        // only by singerPicture.
        const bool hasPicture = !room::SingerListScreen::photoPath(room_.state().data_folder, singer.picfile).isEmpty();
        list.append(QJsonObject{{QStringLiteral("id"), double(singer.id)},
                                {QStringLiteral("name"), singer.name},
                                {QStringLiteral("picture"), hasPicture}});
    }
    return json({{QStringLiteral("singers"), list},
                 {QStringLiteral("page"), found.page},
                 {QStringLiteral("pages"), found.page_count}});
}

Reply PhoneApi::singerPicture(qint64 singerId) {
    // Only a singer the phone catalogue finds through visibleSinger can be fetched. Any other id
    // answers 404 before a path is built.
    const auto singer = phone_catalogue_->visibleSinger(singerId);
    if (!singer)
        return error(kNotFound, QStringLiteral("no such singer"));
    // The file is found from the catalogue's record, inside the pictures folder, never from
    // the request: the request names only the singer.
    const QString path = room::SingerListScreen::photoPath(room_.state().data_folder, singer->picfile);
    // The image is asked for at kPictureSize. A null image answers 404 rather than an empty JPEG.
    const QImage image = photos_->photo(path, kPictureSize);
    if (image.isNull())
        return error(kNotFound, QStringLiteral("no picture"));
    Reply reply;
    reply.mimeType = "image/jpeg";
    // The JPEG is written straight into the reply's body through a QBuffer over it.
    QBuffer buffer(&reply.body);
    buffer.open(QIODevice::WriteOnly);
    // Converting to RGB32 first drops any alpha channel before the JPEG is encoded at quality 85.
    image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPG", 85);
    // The phone's browser may keep the picture for five minutes, and private keeps shared caches
    // from storing it.
    reply.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("private, max-age=300")));
    return reply;
}

Reply PhoneApi::queue(const Request &request) {
    QJsonValue playing;
    // playing stays a JSON null while no song plays, and otherwise holds the song's name.
    if (room::PlayScreen *play = room_.playScreen(); play && play->isPlayingSong())
        playing = play->songName();
    // The tag is read before the list: a change in between gives the next poll a new list.
    const QByteArray tag = '"' +
                           QCryptographicHash::hash((room_.catalogue().queueVersion() + QLatin1Char('|') +
                                                     playing.toString() + QLatin1Char('|') + QString::number(playing.type()))
                                                        .toUtf8(),
                                                    QCryptographicHash::Sha1)
                               .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) +
                           '"';
    // The tag hashes the queue version, the playing name and its JSON type, so a null differs from
    // an empty name. If-None-Match may list several tags, and any one equal to the current tag
    // answers 304 with that tag and no body.
    const QList<QByteArray> known = request.header("if-none-match").split(',');
    if (std::any_of(known.begin(), known.end(), [&](const QByteArray &t) { return t.trimmed() == tag; })) {
        Reply unchanged;
        unchanged.status = 304;
        unchanged.headers.append(qMakePair(QByteArray("ETag"), tag));
        return unchanged;
    }
    QJsonArray waiting;
    // Each entry's queue id is what front and remove take as "entry".
    for (const catalogue::QueueEntry &entry : room_.catalogue().waitingQueue()) {
        waiting.append(QJsonObject{{QStringLiteral("entry"), double(entry.queue_id)},
                                   {QStringLiteral("song"), double(entry.song.id)},
                                   {QStringLiteral("title"), entry.song.name},
                                   {QStringLiteral("singer"), entry.singers}});
    }
    Reply reply = json({{QStringLiteral("playing"), playing},
                        {QStringLiteral("queue"), waiting},
                        {QStringLiteral("limit"), room_.queueLimit()}});
    // The full answer carries the same tag, so the next poll can send it back in If-None-Match.
    reply.headers.append(qMakePair(QByteArray("ETag"), tag));
    return reply;
}

namespace {

// A sung song as the page lists it: the score a number or null, the time local ISO 8601.
QJsonObject sungJson(const catalogue::SungSong &sung) {
    return {{QStringLiteral("title"), sung.title},
            {QStringLiteral("score"), sung.score ? QJsonValue(*sung.score) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("word"), sung.word},
            {QStringLiteral("reason"), sung.reason},
            {QStringLiteral("time"), sung.sung_at.toString(Qt::ISODate)}};
}

} // namespace

// The request is unused: the group's scores and the night's best are read for this room's name.
Reply PhoneApi::scores(const Request &) {
    catalogue::ScoreStore &store = room_.scores();
    const QString room = room_.catalogue().room();
    QJsonArray list;
    for (const catalogue::SungSong &sung : store.groupScores(room))
        list.append(sungJson(sung));
    // best is null when the store returns none for the room.
    const auto best = store.bestOfTheNight(room);
    return json({{QStringLiteral("scores"), list},
                 {QStringLiteral("best"), best ? QJsonValue(sungJson(*best)) : QJsonValue(QJsonValue::Null)}});
}

Reply PhoneApi::pitch(const Request &request) {
    // POST switches the strip only when the asked state differs from the present one. GET and POST
    // both answer the state after the call.
    if (request.method == "POST") {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
        const QJsonValue on = document.isObject() ? document.object().value(QStringLiteral("on")) : QJsonValue();
        // A body that fails to parse, is not an object, or lacks a boolean "on" answers 400 and
        // changes nothing.
        if (parseError.error != QJsonParseError::NoError || !on.isBool())
            return error(kBadRequest, QStringLiteral("{\"on\": true or false} expected"));
        if (on.toBool() != room_.pitchStripOn())
            room_.switchPitchStrip(on.toBool());
    }
    return json({{QStringLiteral("on"), room_.pitchStripOn()}});
}

namespace {
// Whether the entry is a waiting row of the queue (what the queue screen lists).
bool isWaitingEntry(room::Room &room, qint64 entry) {
    // The ids are checked against the same list the queue answer is built from, so only ids that
    // answer lists pass.
    for (const catalogue::QueueEntry &e : room.catalogue().waitingQueue())
        if (e.queue_id == entry)
            return true;
    return false;
}
} // namespace

Reply PhoneApi::order(const Request &request) {
    const auto songId = bodyId(request.body, QStringLiteral("song"));
    if (!songId)
        return error(kBadRequest, QStringLiteral("{\"song\": id} expected"));
    // While the room quits, orders are refused with 409 before the song is looked up.
    if (room_.state().quitting)
        return error(kConflict, QStringLiteral("the room is closing"));
    const auto song = room_.catalogue().song(*songId);
    if (!song)
        return error(kNotFound, QStringLiteral("no such song"));
    // As the song list's digit key does: a queue row, then the room lets playback start.
    const std::optional<qint64> entry = room_.orderSong(song->id);
    // A missing entry is answered as a full queue: 409, with the room's own text for it.
    if (!entry) {
        return json({{QStringLiteral("error"), QStringLiteral("queue full")},
                     {QStringLiteral("message"), room_.queueFullText()}},
                    kConflict);
    }
    // The room's screen is redrawn after each change made from a phone, as in moveToFront and
    // remove.
    room_.redrawFrontScreen();
    qCInfo(lcPhone).noquote() << "ordered from a phone:" << song->name;
    // The new entry's id comes back, so the page can later move it to the front or remove it.
    return json({{QStringLiteral("entry"), double(*entry)}, {QStringLiteral("title"), song->name}});
}

Reply PhoneApi::moveToFront(const Request &request) {
    const auto entry = bodyId(request.body, QStringLiteral("entry"));
    if (!entry)
        return error(kBadRequest, QStringLiteral("{\"entry\": id} expected"));
    // An id that is not in the waiting list answers 404, and the queue is left untouched.
    if (!isWaitingEntry(room_, *entry))
        return error(kNotFound, QStringLiteral("not waiting in the queue"));
    room_.moveToFront(*entry);
    room_.redrawFrontScreen();
    return json({{QStringLiteral("entry"), double(*entry)}});
}

Reply PhoneApi::remove(const Request &request) {
    const auto entry = bodyId(request.body, QStringLiteral("entry"));
    if (!entry)
        return error(kBadRequest, QStringLiteral("{\"entry\": id} expected"));
    if (!isWaitingEntry(room_, *entry))
        return error(kNotFound, QStringLiteral("not waiting in the queue"));
    room_.removeFromQueue(*entry);
    room_.redrawFrontScreen();
    return json({{QStringLiteral("entry"), double(*entry)}});
}

Reply PhoneApi::cheer(const Request &request) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    const QJsonValue name = document.isObject() ? document.object().value(QStringLiteral("sound")) : QJsonValue();
    const auto sound = playback::Atmosphere::sound_named(name.toString());
    // A parse error, a sound that is not a string, and a name sound_named does not know are all
    // refused with 400.
    if (parseError.error != QJsonParseError::NoError || !name.isString() || !sound)
        return error(kBadRequest, QStringLiteral("{\"sound\": \"applause\" | \"cheering\" | \"whistle\" | \"boos\"} expected"));
    // As the keys F9-F12 do; the connection's rate limit bounds how often a phone can.
    if (!room_.cheer(*sound))
        return error(kServiceUnavailable, QStringLiteral("the room cannot play sounds"));
    // The answer echoes the sound's name as it was sent.
    return json({{QStringLiteral("sound"), name.toString()}});
}

} // namespace phone
