/*
 * Makes the room's secret from 128 bits of the system's random source and checks a candidate
 * against it without stopping at the first differing character.
 */
#include "access_token.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <array>

namespace phone {

void AccessToken::renew() {
    std::array<quint32, kBits / 32> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    // Four 32-bit words give 16 bytes, and unpadded Base64url turns 16 bytes into 22 characters.
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), int(sizeof(words)));
    value_ = QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool AccessToken::matches(const QString &candidate) const {
    if (candidate.size() != value_.size())
        return false;
    ushort difference = 0;
    for (qsizetype i = 0; i < value_.size(); ++i)
        difference |= ushort(candidate.at(i).unicode() ^ value_.at(i).unicode());
    return difference == 0;
}

} // namespace phone
